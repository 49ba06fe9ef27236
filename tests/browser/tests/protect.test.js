// Protecting PDFs through the page: one file and several, the download under
// the reply's name, the bytes checked with qpdf, and the program's messages.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { describe, test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { dropFiles, entry, pdfFile, protect, saveDownload, tempDir } = require("../support/actions.js");
const { pageTexts, refusedWithoutPassword, encryptionOf } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

const PASSWORD = "Segreto è 42!";

describe("protecting files", () => {
  test("one file: downloaded under the reply's name, opens only with the password", async () => {
    const out = tempDir();
    await withPage(async ({ page }) => {
      await screenshot(page, "01-empty");
      await page.setInputFiles("#pdf-input", [pdfFile("relazione è€.pdf", ["Pagina 1", "Pagina 2", "Pagina 3"])]);
      await page.waitForSelector("#file-list .file-item .file-size");
      assert.equal(await entry(page, 0).locator(".file-name").textContent(), "relazione è€.pdf");
      await page.fill("#password", PASSWORD);

      const downloading = page.waitForEvent("download");
      const summary = await protect(page);
      const download = await downloading;
      assert.equal(download.suggestedFilename(), "relazione è€_protetto.pdf");
      assert.match(summary, /protetto/);
      assert.equal(await entry(page, 0).getAttribute("data-state"), "done");
      assert.match(await entry(page, 0).locator(".file-result").textContent(), /relazione è€_protetto\.pdf/);
      await screenshot(page, "02-one-file-done");

      const file = await saveDownload(download, out);
      assert.ok(refusedWithoutPassword(file), "the download opens without a password");
      assert.deepEqual(pageTexts(file, PASSWORD), ["Pagina 1", "Pagina 2", "Pagina 3"]);
      assert.match(encryptionOf(file, PASSWORD), /R = 6/);
    });
    fs.rmSync(out, { recursive: true, force: true });
  });

  test("two files dropped together: one request each, in turn, each with its own download", async () => {
    const out = tempDir();
    await withPage(async ({ page }) => {
      const encrypts = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && encrypts.push(r.method()));
      const downloads = [];
      page.on("download", (d) => downloads.push(d));

      await dropFiles(page, [pdfFile("primo.pdf", ["Pagina A1"]), pdfFile("secondo.PDF", ["Pagina B1", "Pagina B2"])]);
      assert.deepEqual(await page.locator("#file-list .file-name").allTextContents(), ["primo.pdf", "secondo.PDF"]);
      await page.fill("#password", PASSWORD);
      assert.match(await protect(page), /2 file protetti/);
      await screenshot(page, "03-two-files-done");

      assert.deepEqual(encrypts, ["POST", "POST"]);
      assert.deepEqual(downloads.map((d) => d.suggestedFilename()), ["primo_protetto.pdf", "secondo_protetto.pdf"]);
      const first = await saveDownload(downloads[0], out);
      const second = await saveDownload(downloads[1], out);
      assert.deepEqual(pageTexts(first, PASSWORD), ["Pagina A1"]);
      assert.deepEqual(pageTexts(second, PASSWORD), ["Pagina B1", "Pagina B2"]);
      assert.ok(refusedWithoutPassword(first) && refusedWithoutPassword(second));
    });
    fs.rmSync(out, { recursive: true, force: true });
  });

  test("a file that is no PDF gets the program's message; the PDF beside it is still protected", async () => {
    await withPage(async ({ page }) => {
      const downloads = [];
      page.on("download", (d) => downloads.push(d.suggestedFilename()));
      await page.setInputFiles("#pdf-input", [
        { name: "appunti.txt", mimeType: "text/plain", buffer: Buffer.from("solo testo, niente PDF\n") },
        pdfFile("buono.pdf", ["Pagina 1"]),
      ]);
      await page.fill("#password", PASSWORD);
      const refusal = page.waitForResponse((r) => r.url().endsWith("/encrypt"));
      const summary = await protect(page);
      await screenshot(page, "04-not-a-pdf");
      const reply = await (await refusal).json();
      assert.equal(reply.status, "error");

      assert.match(summary, /Completati 1 file su 2/);
      assert.equal(await entry(page, 0).getAttribute("data-state"), "error");
      const message = (await entry(page, 0).locator(".file-result").textContent()).trim();
      assert.ok(reply.message.length > 0);
      assert.equal(message, reply.message);
      assert.equal(await entry(page, 1).getAttribute("data-state"), "done");
      assert.deepEqual(downloads, ["buono_protetto.pdf"]);
    });
  });

  test("nothing is sent without a file or without a password; the field to fix gets the focus", async () => {
    await withPage(async ({ page }) => {
      const sent = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && sent.push(r.url()));

      await page.fill("#password", PASSWORD);
      await page.click("#protect-button");
      assert.equal(await page.textContent("#protect-status"), "Nessun file PDF caricato.");
      assert.equal(await page.evaluate(() => document.activeElement.id), "choose-files");

      await page.fill("#password", "");
      await page.setInputFiles("#pdf-input", [pdfFile("a.pdf", ["Pagina 1"])]);
      await page.click("#protect-button");
      assert.equal(await page.textContent("#protect-status"), "La password è obbligatoria.");
      assert.equal(await page.evaluate(() => document.activeElement.id), "password");

      // A switch turned on with its field left empty would silently do nothing.
      await page.fill("#password", PASSWORD);
      await page.check("#save-local");
      await page.click("#protect-button");
      assert.match(await page.textContent("#protect-status"), /cartella di destinazione/);
      assert.equal(await page.evaluate(() => document.activeElement.id), "dest-folder");
      await page.uncheck("#save-local");
      await page.check("#send-email");
      await page.fill("#recipient", "   ");
      await page.click("#protect-button");
      assert.match(await page.textContent("#protect-status"), /destinatario/);
      assert.equal(await page.evaluate(() => document.activeElement.id), "recipient");
      assert.deepEqual(sent, []);
    });
  });

  test("while a file is on its way its progress shows and the buttons are disabled, then its result", async () => {
    await withPage(async ({ page, browser }) => {
      // A slow line, so that the upload is seen under way.
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", {
        offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 1024 * 1024,
      });
      await page.setInputFiles("#pdf-input", [pdfFile("grande.pdf", ["Pagina 1"], 3 * 1024 * 1024)]);
      await page.fill("#password", PASSWORD);
      // Records, at every change of the entry's state, whether the protect
      // button and the file button could be used.
      await page.evaluate(() => {
        window.seen = [];
        const item = document.querySelector("#file-list .file-item");
        new MutationObserver(() => {
          window.seen.push({
            state: item.dataset.state,
            progress: item.querySelector("progress").value,
            protect: document.getElementById("protect-button").disabled,
            files: document.getElementById("choose-files").disabled,
          });
        }).observe(item, { attributes: true, attributeFilter: ["data-state"] });
      });
      await protect(page);
      const seen = await page.evaluate(() => window.seen);
      const states = seen.map((s) => s.state);
      const partial = seen.filter((x) => x.state === "uploading" && x.progress > 0 && x.progress < 1);
      assert.ok(partial.length > 0, `no upload progress shown: ${JSON.stringify(seen)}`);
      assert.ok(states.indexOf("processing") > states.indexOf("uploading"), `no "in elaborazione" after the upload: ${states}`);
      assert.equal(states.at(-1), "done");
      for (const s of seen.filter((x) => x.state !== "done")) {
        assert.ok(s.protect && s.files, `a button was usable while the request ran: ${JSON.stringify(s)}`);
      }
      assert.equal(await page.isDisabled("#protect-button"), false);
    });
  });
});

describe("saving into a folder", () => {
  test("the protected file lands in the chosen folder with the same bytes as the download", async () => {
    const folder = tempDir();
    const out = tempDir();
    await withPage(async ({ page }) => {
      await page.setInputFiles("#pdf-input", [pdfFile("contratto.pdf", ["Pagina 1"])]);
      await page.fill("#password", PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", folder);
      const downloading = page.waitForEvent("download");
      await protect(page);
      const file = await saveDownload(await downloading, out);
      const saved = path.join(folder, "contratto_protetto.pdf");
      assert.ok(fs.existsSync(saved), "nothing was saved in the folder");
      assert.ok(fs.readFileSync(saved).equals(fs.readFileSync(file)));
      assert.match(await entry(page, 0).locator(".file-result").textContent(), /Salvato anche nella cartella/);
    });
    [folder, out].forEach((d) => fs.rmSync(d, { recursive: true, force: true }));
  });

  test("a folder that does not exist gets the program's message and no download", async () => {
    await withPage(async ({ page }) => {
      const downloads = [];
      page.on("download", (d) => downloads.push(d));
      await page.setInputFiles("#pdf-input", [pdfFile("contratto.pdf", ["Pagina 1"])]);
      await page.fill("#password", PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", path.join(os.tmpdir(), "proteggipdf-nessuna-cartella"));
      await protect(page);
      assert.equal((await entry(page, 0).locator(".file-result").textContent()).trim(), "La cartella di destinazione non è valida.");
      assert.deepEqual(downloads, []);
    });
  });
});
