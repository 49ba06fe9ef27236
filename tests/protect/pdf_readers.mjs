// Opens protected PDFs with two readers that browsers carry: pdf.js and
// PDFium (its WebAssembly build), from the test packages that
// tests/browser/node_modules holds (`make node-deps`).
//
// Reads from stdin a JSON array of {"file": path, "password": text} and
// writes to stdout a JSON array of the same length, each entry
// {"pdfjs": result, "pdfium": result}, where a result is the text of the
// document's first page when the reader opens the file with that password,
// or null when it refuses the password. Any other failure ends the script
// with a non-zero status.

import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const fromTestPackages = createRequire(path.join(here, "..", "browser", "package.json"));
const load = (name) => import(pathToFileURL(fromTestPackages.resolve(name)).href);

const pdfjs = await load("pdfjs-dist/legacy/build/pdf.mjs");
const { PDFiumLibrary } = await load("@hyzyla/pdfium");

async function withPdfjs(data, password) {
  let doc;
  try {
    doc = await pdfjs.getDocument({ data, password, verbosity: 0, isEvalSupported: false }).promise;
  } catch (e) {
    if (e.name === "PasswordException") return null;
    throw e;
  }
  try {
    const content = await (await doc.getPage(1)).getTextContent();
    return content.items.map((item) => item.str).join("");
  } finally {
    await doc.destroy();
  }
}

async function withPdfium(library, data, password) {
  let doc;
  try {
    doc = await library.loadDocument(data, password);
  } catch (e) {
    if (/password/i.test(e.message)) return null;
    throw e;
  }
  try {
    return doc.getPage(0).getText();
  } finally {
    doc.destroy();
  }
}

const jobs = JSON.parse(fs.readFileSync(0, "utf8"));
const library = await PDFiumLibrary.init();
const results = [];
for (const { file, password } of jobs) {
  // Each reader gets its own copy: pdf.js takes over the buffer it is given.
  const bytes = fs.readFileSync(file);
  results.push({
    pdfjs: await withPdfjs(new Uint8Array(bytes), password),
    pdfium: await withPdfium(library, new Uint8Array(bytes), password),
  });
}
library.destroy();
process.stdout.write(JSON.stringify(results));
