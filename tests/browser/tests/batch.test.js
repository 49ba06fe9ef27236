// A batch of 50 files in one press loses no download: the page starts only
// as many downloads by itself as Chromium lets through, and every other
// protected file reaches the downloads in the one archive of
// «Scarica tutti (ZIP)», which the page builds itself. Each file that
// arrives is the very file that the program saved, byte for byte.

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { chooseFiles, fillPassword, pdfFile, protect, saveDownload, tempDir } = require("../support/actions.js");
const { pageTexts } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

const PASSWORD = "Segreto-PDF-42";
const COUNT = 50;

// { name: Buffer } of every file in the archive, read by Python's zipfile.
function unzip(file) {
  const script = "import base64, json, sys, zipfile\n"
    + "z = zipfile.ZipFile(sys.argv[1])\n"
    + "assert z.testzip() is None\n"
    + "print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))\n";
  const entries = JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, file], { encoding: "utf8", maxBuffer: 1 << 28 }));
  return Object.fromEntries(Object.entries(entries).map(([n, b]) => [n, Buffer.from(b, "base64")]));
}

test("50 files in one press: every protected file reaches the downloads, alone or in the ZIP, byte for byte", { timeout: 600000 }, async () => {
  const folder = tempDir();
  const out = tempDir();
  await withPage(async ({ page }) => {
    const downloads = [];
    page.on("download", (d) => downloads.push(d));
    const names = Array.from({ length: COUNT }, (_, i) => `documento-${String(i + 1).padStart(2, "0")}`);
    await chooseFiles(page, names.map((n, i) => pdfFile(`${n}.pdf`, [`Pagina del documento ${i + 1}`])));
    await fillPassword(page, PASSWORD);
    await page.check("#save-local");
    await page.fill("#dest-folder", folder);
    const summary = await protect(page);
    await page.waitForTimeout(1000);  // a download dropped by the browser would have shown by now

    const automatic = await Promise.all(downloads.map((d) => saveDownload(d, out)));
    assert.ok(automatic.length >= 1 && automatic.length <= 10, `${automatic.length} automatic downloads`);
    const waiting = COUNT - automatic.length;
    assert.match(summary, new RegExp(`Fatto: ${COUNT} file protetti\\. ${waiting} file aspettano ancora di essere scaricati: premi «Scarica tutti \\(ZIP\\)»`));
    // The page names each file that waits, in the offer and at its entry.
    const offer = await page.textContent("#zip-waiting");
    const waitingNames = names.slice(automatic.length).map((n) => `${n}_protetto.pdf`);
    assert.ok(offer.startsWith(`Da scaricare (${waiting}): ${waitingNames.join(", ")}.`), offer);
    assert.equal(await page.locator(".file-waiting:visible").count(), waiting);
    await screenshot(page, "30-batch-waiting", { fullPage: false });

    // Offered in the summary beside «Proteggi» too, which stays in view.
    assert.equal(await page.locator("#protect-status button", { hasText: "Scarica tutti (ZIP)" }).count(), 1);
    const zipping = page.waitForEvent("download");
    await page.click("#download-zip");
    const archive = await saveDownload(await zipping, tempDir());
    assert.equal(path.basename(archive), "PDF_protetti.zip");
    const zipped = unzip(archive);
    assert.deepEqual(Object.keys(zipped), names.map((n) => `${n}_protetto.pdf`));
    assert.equal(await page.isVisible("#zip-offer"), false, "the offer stays after the archive was downloaded");

    for (const [i, n] of names.entries()) {
      const saved = fs.readFileSync(path.join(folder, `${n}_protetto.pdf`));
      assert.ok(zipped[`${n}_protetto.pdf`].equals(saved), `${n}: the archive's copy differs`);
      if (i < automatic.length) {
        assert.equal(path.basename(automatic[i]), `${n}_protetto.pdf`);
        assert.ok(fs.readFileSync(automatic[i]).equals(saved), `${n}: the download differs`);
      }
    }
    const sample = path.join(out, "campione.pdf");
    fs.writeFileSync(sample, zipped[`${names[COUNT - 1]}_protetto.pdf`]);
    assert.deepEqual(pageTexts(sample, PASSWORD), [`Pagina del documento ${COUNT}`]);
  });
  [folder, out].forEach((d) => fs.rmSync(d, { recursive: true, force: true }));
});
