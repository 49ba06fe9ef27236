// Reads the list of people that offices keep in a spreadsheet — an .xlsx
// workbook, a CSV or text file saved from Excel, or cells pasted from it —
// into rows of text, and guesses which column holds what. Plain functions
// with no DOM, run on the page's one thread; only readPeopleFile awaits
// (the file's bytes and the workbook's reading).

import readXlsxFile, { SheetNotFoundError } from "./vendor/read-excel-file/universal/index.js";
import { readAddressList } from "./addresses.js";
import { looksLikeCodiceFiscale } from "./codice-fiscale.js";

// An .xlsx is a ZIP archive; a legacy .xls is an OLE compound file, which
// the library refuses with its own InvalidInputError (code
// "XLS_FILE_NOT_SUPPORTED"), so that the page can say to save as .xlsx.
const ZIP = [0x50, 0x4b, 0x03, 0x04];
const OLE = [0xd0, 0xcf, 0x11, 0xe0];

function startsWith(bytes, signature) {
  return signature.every((b, i) => bytes[i] === b);
}

function isWorkbook(bytes, name) {
  return startsWith(bytes, ZIP) || startsWith(bytes, OLE) || /\.xlsx?$/i.test(name || "");
}

// Excel's "CSV UTF-8" starts with a BOM, which the UTF-8 decoder drops;
// "Testo Unicode" is UTF-16LE with its BOM; "CSV (delimitato dal separatore
// di elenco)" and "Testo (delimitato da tabulazione)" are Windows-1252, which
// shows as bytes that are not valid UTF-8.
function decodeText(bytes) {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) {
    return new TextDecoder("utf-16le").decode(bytes);
  }
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

const pad = (n) => String(n).padStart(2, "0");

// A cell as Excel shows it in an Italian office. The library gives dates as
// UTC midnights; a number is cut to the 15 significant digits Excel shows,
// so that 0.1+0.2 stored as 0.30000000000000004 reads 0.3.
function cellText(value) {
  if (value === null || value === undefined) return "";
  if (value instanceof Date) {
    return `${pad(value.getUTCDate())}/${pad(value.getUTCMonth() + 1)}/${value.getUTCFullYear()}`;
  }
  if (typeof value === "number") return String(Number(value.toPrecision(15)));
  if (typeof value === "boolean") return value ? "VERO" : "FALSO";
  return String(value);
}

// Cells trimmed (String.trim takes the no-break spaces that come with
// pasted cells too); rows with nothing in them dropped.
function tidy(rows) {
  return rows
    .map((row) => row.map((cell) => cell.trim()))
    .filter((row) => row.some((cell) => cell !== ""));
}

// { sheets, sheet, rows }: for a workbook the names of its sheets, the one
// read (the first unless `sheet` names another) and its rows; for a text
// file sheets is [] and sheet null. Rejects with the library's
// InvalidInputError or SheetNotFoundError when the workbook cannot be read.
export async function readPeopleFile(file, { sheet } = {}) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (!isWorkbook(bytes, file.name)) {
    return { sheets: [], sheet: null, rows: parsePeopleText(decodeText(bytes)) };
  }
  const sheets = await readXlsxFile(bytes);
  const names = sheets.map((s) => s.sheet);
  const chosen = sheet === undefined ? sheets[0] : sheets.find((s) => s.sheet === sheet);
  if (!chosen) throw new SheetNotFoundError(sheet, names);
  return { sheets: names, sheet: chosen.sheet, rows: tidy(chosen.data.map((row) => row.map(cellText))) };
}

// One pass over the text with a delimiter: fields in double quotes may hold
// the delimiter, line breaks and doubled quotes; a quote anywhere else is
// text. Blanks before an opening quote are skipped, as cells get trimmed.
function split(text, delimiter) {
  const rows = [];
  let row = [];
  let field = "";
  let state = "start"; // start | plain | quoted | quote (a quote inside quotes)
  const endField = () => {
    row.push(field);
    field = "";
    state = "start";
  };
  const endRow = () => {
    endField();
    rows.push(row);
    row = [];
  };
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (state === "quoted") {
      if (c === '"') state = "quote";
      else field += c;
    } else if (c === '"' && state === "quote") {
      field += c;
      state = "quoted";
    } else if (c === '"' && state === "start") {
      state = "quoted";
    } else if (c === delimiter) {
      endField();
    } else if (c === "\r" || c === "\n") {
      if (c === "\r" && text[i + 1] === "\n") i++;
      endRow();
    } else if (state === "start" && c === " ") {
      // blank before a field: wait for what starts it
    } else {
      field += c;
      state = "plain";
    }
  }
  if (state !== "start" || field !== "" || row.length > 0) endRow();
  return rows;
}

// Tab first (cells pasted from a spreadsheet), then the Italian list
// separator, then the comma: a decimal "1,5" or "Rossi, Mario" in a
// ;-separated file ties with the semicolon at most, and loses.
const DELIMITERS = ["\t", ";", ","];
const SAMPLE = 10;

function detectDelimiter(text) {
  let best = DELIMITERS[0];
  let bestScore = -1;
  for (const delimiter of DELIMITERS) {
    const sample = tidy(split(text, delimiter)).slice(0, SAMPLE);
    const score = sample.filter((row) => row.length > 1).length;
    if (score > bestScore) {
      best = delimiter;
      bestScore = score;
    }
  }
  return best;
}

// Rows of trimmed cells from text pasted from a spreadsheet (tab-separated)
// or from a CSV file (; , or tab, seen in its first lines outside quotes).
export function parsePeopleText(text) {
  const body = text.replace(/^\uFEFF/, "");
  return tidy(split(body, detectDelimiter(body)));
}

// Header words, compared without case, accents or punctuation ("C.F." is
// "cf", "E-mail" is "e mail"). The first
// role whose words a cell holds is its role: "nome file" is a file name,
// "parola chiave" a password, "matricola dipendente" a key.
const ROLES = [
  ["password", /\b(password|parola chiave|pwd)\b/],
  ["email", /\b(e ?mail|mail|indirizzo|posta)\b/],
  ["filename", /\b(file|documento)\b/],
  ["key", /\b(codice fiscale|cf|matricola|codice|id|chiave)\b/],
  ["name", /\b(nome|cognome|nominativo|dipendente)\b/],
];

function words(cell) {
  return cell
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/[.']/g, "")
    .replace(/[^a-z0-9]+/g, " ")
    .trim();
}

function roleOf(cell) {
  const w = words(cell);
  const found = ROLES.find(([, pattern]) => pattern.test(w));
  return found ? found[0] : null;
}

// Among name columns, one with the whole name beats "nome", which beats
// "cognome" or "dipendente".
function nameRank(cell) {
  const w = words(cell);
  if (/\bnominativo\b/.test(w) || (/\bnome\b/.test(w) && /\bcognome\b/.test(w))) return 2;
  return w === "nome" ? 1 : 0;
}

function isAddressCell(cell) {
  const { parts, bad } = readAddressList(cell);
  return parts.length > 0 && bad === null;
}

// The column, not yet taken, where most of the filled cells pass `test`,
// or null when in none of them do at least half.
function columnOf(rows, test, taken) {
  const width = Math.max(0, ...rows.map((row) => row.length));
  let best = null;
  let bestCount = 0;
  for (let col = 0; col < width; col++) {
    if (taken.includes(col)) continue;
    const filled = rows.map((row) => row[col] ?? "").filter((cell) => cell !== "");
    const count = filled.filter(test).length;
    if (count * 2 >= filled.length && count > bestCount) {
      best = col;
      bestCount = count;
    }
  }
  return best;
}

// { header, email, password, key, filename, name }: whether the first row
// names the columns, and the index of each role's column or null. A first
// row holding an address is data, whatever its words. Without a header, or
// where it names no such column, the addresses and the codici fiscali are
// found by what the cells look like.
export function guessColumns(rows) {
  const first = rows[0] || [];
  const header = first.some((cell) => roleOf(cell) !== null) && !first.some(isAddressCell);
  const guess = { header, email: null, password: null, key: null, filename: null, name: null };
  if (header) {
    first.forEach((cell, col) => {
      const role = roleOf(cell);
      if (role === "name") {
        if (guess.name === null || nameRank(cell) > nameRank(first[guess.name])) guess.name = col;
      } else if (role !== null && guess[role] === null) {
        guess[role] = col;
      }
    });
  }
  const data = header ? rows.slice(1) : rows;
  const taken = () => Object.values(guess).filter((v) => typeof v === "number");
  if (guess.email === null) guess.email = columnOf(data, isAddressCell, taken());
  if (guess.key === null) guess.key = columnOf(data, looksLikeCodiceFiscale, taken());
  return guess;
}
