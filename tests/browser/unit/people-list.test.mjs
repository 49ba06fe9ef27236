// The page's reader of a list of people, under node: CSV and text as Excel
// saves them in Italy, pasted cells, workbooks built here, and the guess of
// which column holds what.

import { test } from "node:test";
import assert from "node:assert/strict";

import { readPeopleFile, parsePeopleText, guessColumns } from "../../../static/js/people-list.js";
import { zipSync, strToU8 } from "../../../static/js/vendor/fflate/fflate.js";

// Windows-1252 bytes of a text whose characters all lie below 256, where it
// agrees with Latin-1.
function windows1252(text) {
  return Uint8Array.from(text, (c) => {
    assert.ok(c.charCodeAt(0) < 256, c);
    return c.charCodeAt(0);
  });
}

function utf16le(text) {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes.set([0xff, 0xfe]);
  for (let i = 0; i < text.length; i++) {
    bytes[2 + 2 * i] = text.charCodeAt(i) & 0xff;
    bytes[3 + 2 * i] = text.charCodeAt(i) >> 8;
  }
  return bytes;
}

test("text pasted or saved from a spreadsheet reads as rows of trimmed cells", () => {
  const cases = [
    ["tab-separated cells pasted from Excel", "Nome\tE-mail\nMario Rossi\tmario@example.it\n",
      [["Nome", "E-mail"], ["Mario Rossi", "mario@example.it"]]],
    ["semicolons, a quoted semicolon, an unquoted comma", 'Nome;Note\r\n"Rossi, Mario";"uno; due"\r\nBianchi, Anna;1,5\r\n',
      [["Nome", "Note"], ["Rossi, Mario", "uno; due"], ["Bianchi, Anna", "1,5"]]],
    ["commas", "nome,email\nMario,mario@example.it\n", [["nome", "email"], ["Mario", "mario@example.it"]]],
    ["quotes doubled inside quotes", '"Rossi ""Mario""";"a""b"\n', [['Rossi "Mario"', 'a"b']]],
    ["a line break inside quotes", '"Via Roma 1\r\nMilano";x\n"a\nb";y', [["Via Roma 1\r\nMilano", "x"], ["a\nb", "y"]]],
    ["blank rows and trailing empty lines dropped, empty cells kept", "a;b\r\n\r\n ; \r\nc;\r\n\r\n\r\n",
      [["a", "b"], ["c", ""]]],
    ["blanks and no-break spaces trimmed, also before a quote", '  a ;\u00a0b\u00a0; "c;d" \n', [["a", "b", "c;d"]]],
    ["a BOM left at the start", "\uFEFFnome;email\nMario;m@example.it", [["nome", "email"], ["Mario", "m@example.it"]]],
    ["one column of addresses", "a@example.it\nb@example.it\n", [["a@example.it"], ["b@example.it"]]],
    ["a quote inside a plain field is text", 'Nicol" Rossi;x\n', [['Nicol" Rossi', "x"]]],
  ];
  for (const [what, text, rows] of cases) {
    assert.deepEqual(parsePeopleText(text), rows, what);
  }
});

test("CSV and text files decode as Excel writes them", async () => {
  const rows = [["Nome", "E-mail", "Note"], ["Nicolò Bianchi", "nicolo@example.it", "Perché; sì"]];
  const cases = [
    ["CSV (delimitato dal separatore di elenco): ; in Windows-1252", "lista.csv",
      windows1252('Nome;E-mail;Note\r\nNicolò Bianchi;nicolo@example.it;"Perché; sì"\r\n')],
    ["CSV UTF-8 with its BOM", "lista.csv",
      new TextEncoder().encode('\uFEFFNome,E-mail,Note\r\nNicolò Bianchi,nicolo@example.it,Perché; sì\r\n')],
    ["Testo (delimitato da tabulazione) in Windows-1252", "lista.txt",
      windows1252("Nome\tE-mail\tNote\r\nNicolò Bianchi\tnicolo@example.it\tPerché; sì\r\n")],
    ["Testo Unicode: UTF-16LE with its BOM", "lista.txt",
      utf16le("Nome\tE-mail\tNote\r\nNicolò Bianchi\tnicolo@example.it\tPerché; sì\r\n")],
  ];
  for (const [what, name, bytes] of cases) {
    assert.deepEqual(await readPeopleFile(new File([bytes], name)), { sheets: [], sheet: null, rows }, what);
  }
});

// A workbook as Excel lays it out: shared strings, a style with the built-in
// date format 14, one worksheet part per sheet. Each sheet is rows of cells:
// a string, { n: "<stored number>" }, { date: <serial> }, { b: "1" or "0" }
// or null for none.
function xlsx(sheets) {
  const main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const escape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
  const strings = [];
  const sheetXml = Object.values(sheets).map((rows) => {
    const xmlRows = rows.map((cells, r) => {
      const xmlCells = cells.map((cell, c) => {
        const ref = String.fromCharCode(65 + c) + (r + 1);
        if (cell === null) return "";
        if (typeof cell === "string") {
          strings.push(cell);
          return `<c r="${ref}" t="s"><v>${strings.length - 1}</v></c>`;
        }
        if ("date" in cell) return `<c r="${ref}" s="1"><v>${cell.date}</v></c>`;
        if ("b" in cell) return `<c r="${ref}" t="b"><v>${cell.b}</v></c>`;
        return `<c r="${ref}"><v>${cell.n}</v></c>`;
      });
      return `<row r="${r + 1}">${xmlCells.join("")}</row>`;
    });
    return `<?xml version="1.0" encoding="UTF-8"?><worksheet ${main}><sheetData>${xmlRows.join("")}</sheetData></worksheet>`;
  });
  const names = Object.keys(sheets);
  const files = {
    "[Content_Types].xml": `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>`,
    "_rels/.rels": `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    "xl/workbook.xml": `<?xml version="1.0" encoding="UTF-8"?><workbook ${main} xmlns:r="${rel}"><sheets>${names.map((n, i) => `<sheet name="${escape(n)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join("")}</sheets></workbook>`,
    "xl/_rels/workbook.xml.rels": `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${names.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${rel}/worksheet" Target="worksheets/sheet${i + 1}.xml"/>`).join("")}<Relationship Id="rIdS" Type="${rel}/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rIdT" Type="${rel}/styles" Target="styles.xml"/></Relationships>`,
    "xl/sharedStrings.xml": `<?xml version="1.0" encoding="UTF-8"?><sst ${main} count="${strings.length}" uniqueCount="${strings.length}">${strings.map((s) => `<si><t>${escape(s)}</t></si>`).join("")}</sst>`,
    "xl/styles.xml": `<?xml version="1.0" encoding="UTF-8"?><styleSheet ${main}><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>`,
  };
  sheetXml.forEach((xml, i) => (files[`xl/worksheets/sheet${i + 1}.xml`] = xml));
  return zipSync(Object.fromEntries(Object.entries(files).map(([k, v]) => [k, strToU8(v)])));
}

// 31/12/1985 counted in days from Excel's day 0 of its 1900 date system.
const DATE = (Date.UTC(1985, 11, 31) - Date.UTC(1899, 11, 30)) / 86400000;

test("a workbook reads as the chosen sheet's cells as Excel shows them", async () => {
  const book = xlsx({
    Dipendenti: [
      ["Nominativo", "Matricola", "Nato il", "Indirizzo e-mail", "Quota", "Attivo"],
      [" Nicolò Bianchi ", { n: "1234.0" }, { date: DATE }, "nicolo@example.it", { n: "0.30000000000000004" }, { b: "1" }],
      [null, null, null, null, null, null],
      ["Perché Rossi", { n: "1234567" }, null, "perche@example.it", { n: "-2.5" }, { b: "0" }],
    ],
    Uffici: [["Sede"], ["Milano & Roma"]],
  });
  const cases = [
    ["the first sheet unless told", {}, {
      sheets: ["Dipendenti", "Uffici"],
      sheet: "Dipendenti",
      rows: [
        ["Nominativo", "Matricola", "Nato il", "Indirizzo e-mail", "Quota", "Attivo"],
        ["Nicolò Bianchi", "1234", "31/12/1985", "nicolo@example.it", "0.3", "VERO"],
        ["Perché Rossi", "1234567", "", "perche@example.it", "-2.5", "FALSO"],
      ],
    }],
    ["another sheet by its name", { sheet: "Uffici" }, {
      sheets: ["Dipendenti", "Uffici"], sheet: "Uffici", rows: [["Sede"], ["Milano & Roma"]],
    }],
  ];
  for (const [what, options, expected] of cases) {
    const result = await readPeopleFile(new File([book], "elenco.xlsx"), options);
    assert.deepEqual(result, expected, what);
  }
  // Known by its bytes too, whatever its name says.
  assert.equal((await readPeopleFile(new Blob([book]))).sheet, "Dipendenti");
});

test("a workbook that cannot be read rejects with the library's error", async () => {
  const cases = [
    ["a sheet that is not there", new File([xlsx({ Foglio1: [["a"]] })], "l.xlsx"), { sheet: "Foglio2" },
      { name: "SheetNotFoundError" }],
    ["a legacy .xls", new File([new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0])], "l.xls"), {},
      { name: "InvalidInputError", code: "XLS_FILE_NOT_SUPPORTED" }],
    ["a ZIP that is broken", new File([new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3])], "l.xlsx"), {},
      { name: "InvalidInputError", code: "INVALID_ZIP" }],
  ];
  for (const [what, file, options, error] of cases) {
    await assert.rejects(readPeopleFile(file, options), error, what);
  }
});

// Past 512 KB a sheet part is where fflate's own unzip would start a Web
// Worker from a blob: URL, which the page's Content-Security-Policy forbids
// and node has no global for; the vendored copy unzips on the calling thread.
test("a long list reads whole", async () => {
  const rows = [["Nominativo", "E-mail"]];
  for (let i = 0; i < 20000; i++) rows.push([`Persona ${i}`, `persona${i}@example.it`]);
  const book = xlsx({ Elenco: rows });
  const result = await readPeopleFile(new File([book], "elenco.xlsx"));
  assert.equal(result.rows.length, rows.length);
  assert.deepEqual(result.rows.at(-1), ["Persona 19999", "persona19999@example.it"]);
});

test("a header row names the columns, case, accents and punctuation aside", () => {
  const none = { email: null, password: null, key: null, filename: null, name: null };
  const cases = [
    ["every role, the whole name before the first name",
      [["Nome", "Nominativo", "Codice Fiscale", "E-mail", "Password", "Nome file"]],
      { header: true, name: 1, key: 2, email: 3, password: 4, filename: 5 }],
    ["other words for each role; nome before cognome",
      [["Cognome", "NOME", "Posta elettronica", "Parola chiave", "Matricola dipendente", "Documento"]],
      { header: true, name: 1, email: 2, password: 3, key: 4, filename: 5 }],
    ["accents and capitals", [["NÒME E CÒGNOME", "Indirizzo", "PWD", "C.F.", "FILE"]],
      { header: true, name: 0, email: 1, password: 2, key: 3, filename: 4 }],
    ["short words", [["ID", "mail", "Dipendente", "chiave"]], { header: true, key: 0, email: 1, name: 2 }],
    ["a column the header leaves unnamed found by its cells",
      [["Persona", "Recapito", "Codice"], ["Mario Rossi", "mario@example.it", "A1"], ["Anna Verdi", "anna@example.it", "A2"]],
      { header: true, key: 2, email: 1 }],
  ];
  for (const [what, rows, expected] of cases) {
    assert.deepEqual(guessColumns(rows), { ...none, ...expected }, what);
  }
});

test("without a header, addresses and codici fiscali are known by their cells", () => {
  const none = { header: false, email: null, password: null, key: null, filename: null, name: null };
  const cases = [
    ["a first row holding an address is data, though «Posta» is a header word",
      [["Posta Mario", "RSSMRA85T10A562S", "mario@example.it"], ["Verdi Anna", "VRDNNA90A41F205X", "anna@example.it"]],
      { key: 1, email: 2 }],
    ["several addresses in a cell, some cells empty, one of them no address",
      [["Mario", "mario@example.it; ufficio@example.it"], ["Anna", ""], ["Luca", "da chiedere"], ["Ugo", "ugo@example.it"]],
      { email: 1 }],
    ["a code that is no codice fiscale, a column mostly of words",
      [["RSSMRA85T10A562", "mario@example.it"], ["Mario", "nessuna"], ["Anna", "nessuna"], ["Luca", "nessuna"]],
      {}],
    ["nothing to go by", [["Mario", "1"], ["Anna", "2"]], {}],
    ["no rows", [], {}],
  ];
  for (const [what, rows, expected] of cases) {
    assert.deepEqual(guessColumns(rows), { ...none, ...expected }, what);
  }
});
