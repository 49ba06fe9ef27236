// What a user does on the protect form, as steps for the tests.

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

// Drops files onto the drop zone the way a drag from the desktop does.
async function dropFiles(page, files) {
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

module.exports = { dropFiles, entry, pdfFile, protect, saveDownload, tempDir };
