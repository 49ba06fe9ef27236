// What a user does in "Invio personalizzato", as steps for the tests, and
// the things those tests make and read: codici fiscali with their right
// check character (the page's own codice-fiscale.js gives it), the lists of
// people as Excel writes them (CSV in Windows-1252 or UTF-8 with a BOM, an
// .xlsx workbook) and the record the page downloads.

const { execFileSync } = require("node:child_process");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

const STATIC_JS = path.join(__dirname, "..", "..", "..", "static", "js");
const pageModule = (name) => import(pathToFileURL(path.join(STATIC_JS, name)).href);

const LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The 15 first characters of a codice fiscale and the check character that
// the page accepts for them.
async function codiceFiscale(first15) {
  const { codiceFiscaleProblem } = await pageModule("codice-fiscale.js");
  const check = [...LETTERS].find((c) => codiceFiscaleProblem(first15 + c) === null);
  return first15 + check;
}

const csvText = (rows, separator) => `${rows.map((r) => r.map((c) => (/[";\r\n]/.test(c) ? `"${c.replaceAll('"', '""')}"` : c)).join(separator)).join("\r\n")}\r\n`;

// "CSV (delimitato dal separatore di elenco)" of an Italian Excel: ";" and
// Windows-1252, which is Latin-1 but for the euro sign and a few others.
function csvWindows1252(rows) {
  const text = csvText(rows, ";");
  return Buffer.from(text.replaceAll("€", "\x80"), "latin1");
}

// "CSV UTF-8 (delimitato da virgole)": the same, in UTF-8 after a BOM.
function csvUtf8(rows) {
  return Buffer.from(`\uFEFF${csvText(rows, ";")}`, "utf8");
}

// A one-sheet .xlsx as Excel lays it out: every cell a shared string.
async function xlsx(rows, sheetName = "Foglio1") {
  const { strToU8, zipSync } = await pageModule("vendor/fflate/fflate.js");
  const main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const xml = (body) => `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n${body}`;
  const escape = (s) => s.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");
  const strings = [];
  const sheetRows = rows.map((cells, r) => `<row r="${r + 1}">${cells.map((cell, c) => {
    strings.push(cell);
    return `<c r="${LETTERS[c]}${r + 1}" t="s"><v>${strings.length - 1}</v></c>`;
  }).join("")}</row>`);
  const files = {
    "[Content_Types].xml": xml(`<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>`),
    "_rels/.rels": xml(`<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>`),
    "xl/workbook.xml": xml(`<workbook ${main} xmlns:r="${rel}"><sheets><sheet name="${escape(sheetName)}" sheetId="1" r:id="rId1"/></sheets></workbook>`),
    "xl/_rels/workbook.xml.rels": xml(`<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="${rel}/sharedStrings" Target="sharedStrings.xml"/></Relationships>`),
    "xl/worksheets/sheet1.xml": xml(`<worksheet ${main}><sheetData>${sheetRows.join("")}</sheetData></worksheet>`),
    "xl/sharedStrings.xml": xml(`<sst ${main} count="${strings.length}" uniqueCount="${strings.length}">${strings.map((s) => `<si><t xml:space="preserve">${escape(s)}</t></si>`).join("")}</sst>`),
  };
  return Buffer.from(zipSync(Object.fromEntries(Object.entries(files).map(([name, text]) => [name, strToU8(text)]))));
}

// Rows of a CSV file read by Python's csv module, as Excel would: ";"
// between fields, UTF-8 after a BOM that must be there.
function readCsv(file) {
  const script = "import csv, json, sys\n"
    + "raw = open(sys.argv[1], 'rb').read()\n"
    + "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'no BOM'\n"
    + "print(json.dumps(list(csv.reader(raw[3:].decode('utf-8').splitlines(), delimiter=';'))))\n";
  return JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, file], { encoding: "utf8" }));
}

async function openPersonal(page) {
  await page.click("#tab-personal");
  await page.waitForSelector("#personal-card:not([hidden])");
}

// Chooses the list of people with "Scegli l'elenco…" and waits for the
// page to have read it.
async function chooseList(page, name, buffer) {
  await page.setInputFiles("#people-input", { name, mimeType: "application/octet-stream", buffer });
  await page.waitForSelector("#people-columns:not([hidden])");
}

// Pastes rows as a spreadsheet copies them: cells split by tabs.
async function pasteList(page, rows) {
  await page.fill("#people-paste", rows.map((r) => r.join("\t")).join("\n"));
  await page.waitForSelector("#people-columns:not([hidden])");
}

// Picks the columns: each of email, password, find and name is a value of
// its select (a column's index; "genera"; "key:N" or "filename:N"; "").
async function chooseColumns(page, choices) {
  const ids = { email: "#col-email", password: "#col-password", find: "#col-find", name: "#col-name" };
  for (const [role, value] of Object.entries(choices)) {
    await page.selectOption(ids[role], value);
  }
}

async function choosePdfs(page, files) {
  await page.setInputFiles("#personal-pdfs", files);
}

// The texts of this send, {nome} and {file} in them as the user types them.
async function writeTexts(page, { subject, body, passwordSubject, passwordBody }) {
  await page.fill("#personal-subject", subject);
  await page.fill("#personal-body", body);
  await page.fill("#personal-password-subject", passwordSubject);
  await page.fill("#personal-password-body", passwordBody);
}

// The table of who gets which file: one { file, name, address, password,
// state, text } a line, in the page's order.
function tableLines(page) {
  return page.$$eval("#personal-table tr[data-state]", (rows) => rows.map((tr) => {
    const cells = [...tr.cells].map((td) => td.textContent.trim());
    return { file: cells[0], name: cells[1], address: cells[2], password: cells[3], state: tr.dataset.state, text: cells[4] };
  }));
}

// Waits until nothing blocks "Invia N e-mail" and answers N.
async function readyToSend(page) {
  await page.waitForSelector("#personal-send:not([disabled])");
  return Number(/^Invia (\d+) e-mail$/.exec((await page.textContent("#personal-send")).trim())[1]);
}

// Presses "Invia N e-mail" and waits until the run is over; answers the
// run's summary.
async function send(page, limitMs = 120000) {
  await page.click("#personal-send");
  await page.waitForSelector("#personal-status:is(.status-success, .status-error, .status-info)", { timeout: limitMs });
  return (await page.textContent("#personal-status")).trim();
}

module.exports = {
  chooseColumns, chooseList, choosePdfs, codiceFiscale, csvUtf8, csvWindows1252, openPersonal,
  pasteList, readCsv, readyToSend, send, tableLines, writeTexts, xlsx,
};
