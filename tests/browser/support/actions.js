// What a user does on the protect form, as steps for the tests.

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { makePdf } = require("./pdf.js");

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-out-"));
}

function pdfFile(name, texts, padding) {
  return { name, mimeType: "application/pdf", buffer: makePdf(texts, padding) };
}

async function saveDownload(download, dir) {
  const file = path.join(dir, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

// { name: Buffer } of every file in the archive, read by Python's zipfile.
function unzip(file) {
  const script = "import base64, json, sys, zipfile\n"
    + "z = zipfile.ZipFile(sys.argv[1])\n"
    + "assert z.testzip() is None\n"
    + "print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))\n";
  const entries = JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, file], { encoding: "utf8", maxBuffer: 1 << 28 }));
  return Object.fromEntries(Object.entries(entries).map(([n, b]) => [n, Buffer.from(b, "base64")]));
}

// Waits until the file list holds `count` more entries than `before`; the
// page lists a file once it has looked at its first bytes.
async function listed(page, before, count) {
  await page.waitForFunction((n) => document.querySelectorAll("#file-list .file-item").length === n, before + count);
}

function listLength(page) {
  return page.evaluate(() => document.querySelectorAll("#file-list .file-item").length);
}

// Chooses files with "Scegli i file…".
async function chooseFiles(page, files) {
  const before = await listLength(page);
  await page.setInputFiles("#pdf-input", files);
  await listed(page, before, files.length);
}

// Drops files onto the drop zone the way a drag from the desktop does.
async function dropFiles(page, files) {
  const before = await listLength(page);
  const payload = files.map((f) => ({ name: f.name, type: f.mimeType, data: f.buffer.toString("base64") }));
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], f.name, { type: f.type }));
    }
    return transfer;
  }, payload);
  await page.dispatchEvent("#dropzone", "dragenter", { dataTransfer });
  await page.dispatchEvent("#dropzone", "drop", { dataTransfer });
  await listed(page, before, files.length);
}

// Types the opening password, and its confirmation while that is asked for.
async function fillPassword(page, password) {
  await page.fill("#password", password);
  if (await page.isVisible("#password-confirm")) {
    await page.fill("#password-confirm", password);
  }
}

// From now on, the fields of every form the page uploads are kept in the
// page (a file as its name); sentForms() reads them.
async function recordForms(page) {
  await page.evaluate(() => {
    window.sentForms = [];
    const send = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.send = function (body) {
      if (body instanceof FormData) {
        window.sentForms.push(Object.fromEntries([...body.entries()].map(([k, v]) => [k, v instanceof File ? v.name : v])));
      }
      return send.call(this, body);
    };
  });
}

function sentForms(page) {
  return page.evaluate(() => window.sentForms);
}

// Clicks "Proteggi" and waits until the run is over.
async function protect(page) {
  await page.click("#protect-button");
  await page.waitForSelector("#protect-status.status-success, #protect-status.status-error");
  return (await page.textContent("#protect-status")).trim();
}

function entry(page, index) {
  return page.locator("#file-list .file-item").nth(index);
}

module.exports = { chooseFiles, dropFiles, entry, fillPassword, pdfFile, protect, recordForms, saveDownload, sentForms, tempDir, unzip };
