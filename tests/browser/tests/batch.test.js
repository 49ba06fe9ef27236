// Batches as a new user's Chromium downloads them, with its own download
// handling and a new profile: presses of 1, 2, 10 and 50 files in one tab,
// one download each (the file, or PDF_protetti.zip of the press's files),
// and every protected file reaches the disk without anyone answering the
// browser's question about further downloads. Each file that arrives is the
// very file that the program saved, byte for byte; each keeps its own
// "Scarica" link, and "Scarica tutti (ZIP)" gives every file of the list.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { chooseFiles, entry, fillPassword, pdfFile, protect, tempDir, unzip } = require("../support/actions.js");
const { OwnDownloads } = require("../support/own-downloads.js");
const { pageTexts } = require("../support/pdf.js");
const { Program, URL_BASE } = require("../support/program.js");

const PASSWORD = "Segreto-PDF-42";
const PRESSES = [1, 2, 10, 50];

// The one file that arrived in the download folder since `before`.
async function arrived(own, before) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const added = own.finished().filter((n) => !before.includes(n));
    if (added.length > 0) {
      await own.waitFor(added);
      await new Promise((resolve) => setTimeout(resolve, 500));  // a second download would have begun by now
      const now = own.finished().filter((n) => !before.includes(n));
      assert.equal(now.length, 1, `one press gave ${now.join(", ")}`);
      return now[0];
    }
    assert.ok(Date.now() < deadline, "no download arrived: the browser held it back");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test("presses of 1, 2, 10 and 50 files: one download each, every file on disk, no question answered", { timeout: 600000 }, async () => {
  const program = await new Program().start();
  const own = await OwnDownloads.open();
  const folder = tempDir();
  try {
    const { page } = own;
    await page.goto(`${URL_BASE}/`);
    await fillPassword(page, PASSWORD);
    await page.check("#save-local");
    await page.fill("#dest-folder", folder);
    let number = 0;
    const all = [];
    for (const count of PRESSES) {
      const names = Array.from({ length: count }, () => `documento-${String(++number).padStart(2, "0")}`);
      all.push(...names);
      await chooseFiles(page, names.map((n) => pdfFile(`${n}.pdf`, [`Pagina del documento ${n}`])));
      const before = own.finished();
      const summary = await protect(page);
      assert.match(summary, count === 1 ? /^Fatto: il file è protetto\./ : new RegExp(`^Fatto: ${count} file protetti\\.`));
      const got = await arrived(own, before);
      const files = count === 1 ? { [got]: fs.readFileSync(own.file(got)) } : unzip(own.file(got));
      assert.equal(count === 1 ? got : /^PDF_protetti( \(\d+\))?\.zip$/.test(got), count === 1 ? `${names[0]}_protetto.pdf` : true, got);
      assert.deepEqual(Object.keys(files), names.map((n) => `${n}_protetto.pdf`), `press of ${count}`);
      for (const [name, bytes] of Object.entries(files)) {
        assert.ok(bytes.equals(fs.readFileSync(path.join(folder, name))), `${name}: the download differs from the saved file`);
      }
    }
    await screenshot(page, "30-batch-done", { fullPage: false });
    // Each line says the file is ready, with its link; none claims a
    // download that the page only started.
    const lines = await page.locator("#file-list .file-result").allTextContents();
    assert.equal(lines.length, all.length);
    for (const line of lines) {
      assert.match(line, /^Pronto: .*Scarica$/);
      assert.doesNotMatch(line, /scaricat/i);
    }
    assert.match(await page.textContent("#zip-hint"), /«Consenti»/);

    // A file's own link, then the archive of the whole list, each on a click.
    let before = own.finished();
    await entry(page, 40).getByRole("link", { name: `Scarica ${all[40]}_protetto.pdf` }).click();
    const single = await arrived(own, before);
    assert.ok(fs.readFileSync(own.file(single)).equals(fs.readFileSync(path.join(folder, `${all[40]}_protetto.pdf`))));
    before = own.finished();
    await page.click("#download-zip");
    const zipped = unzip(own.file(await arrived(own, before)));
    assert.deepEqual(Object.keys(zipped), all.map((n) => `${n}_protetto.pdf`));
    const last = path.join(folder, `${all[all.length - 1]}_protetto.pdf`);
    assert.deepEqual(pageTexts(last, PASSWORD), [`Pagina del documento ${all[all.length - 1]}`]);
  } finally {
    await own.close();
    await program.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
