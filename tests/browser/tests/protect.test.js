// Protecting PDFs through the page: one file and several, the download under
// the reply's name, the bytes checked with qpdf, and the program's messages.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { describe, test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { chooseFiles, dropFiles, entry, fillPassword, pdfFile, protect, recordForms, saveDownload, sentForms, tempDir, unzip } = require("../support/actions.js");
const { makePdf, pageTexts, refusedWithoutPassword, encryptionOf } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

const PASSWORD = "Segreto è 42!";

describe("protecting files", () => {
  test("one file: downloaded under the reply's name, opens only with the password", async () => {
    const out = tempDir();
    await withPage(async ({ page }) => {
      await screenshot(page, "01-empty");
      await chooseFiles(page, [pdfFile("relazione è€.pdf", ["Pagina 1", "Pagina 2", "Pagina 3"])]);
      await page.waitForSelector("#file-list .file-item .file-size");
      assert.equal(await entry(page, 0).locator(".file-name").textContent(), "relazione è€.pdf");
      await fillPassword(page, PASSWORD);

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

  test("two files dropped together: one request each, in turn, one archive of both, and each its own link", async () => {
    const out = tempDir();
    await withPage(async ({ page }) => {
      const encrypts = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && encrypts.push(r.method()));
      const downloads = [];
      page.on("download", (d) => downloads.push(d));

      await dropFiles(page, [pdfFile("primo.pdf", ["Pagina A1"]), pdfFile("secondo.PDF", ["Pagina B1", "Pagina B2"])]);
      assert.deepEqual(await page.locator("#file-list .file-name").allTextContents(), ["primo.pdf", "secondo.PDF"]);
      await fillPassword(page, PASSWORD);
      assert.match(await protect(page), /2 file protetti/);
      await screenshot(page, "03-two-files-done");

      assert.deepEqual(encrypts, ["POST", "POST"]);
      assert.deepEqual(downloads.map((d) => d.suggestedFilename()), ["PDF_protetti.zip"]);
      const zipped = unzip(await saveDownload(downloads[0], out));
      assert.deepEqual(Object.keys(zipped), ["primo_protetto.pdf", "secondo_protetto.pdf"]);
      const first = path.join(out, "primo_protetto.pdf");
      const second = path.join(out, "secondo_protetto.pdf");
      fs.writeFileSync(first, zipped["primo_protetto.pdf"]);
      fs.writeFileSync(second, zipped["secondo_protetto.pdf"]);
      // Each file's own link gives the same bytes.
      const linked = page.waitForEvent("download");
      await entry(page, 1).getByRole("link", { name: "Scarica secondo_protetto.pdf" }).click();
      assert.ok(fs.readFileSync(await saveDownload(await linked, tempDir())).equals(zipped["secondo_protetto.pdf"]));
      assert.deepEqual(pageTexts(first, PASSWORD), ["Pagina A1"]);
      assert.deepEqual(pageTexts(second, PASSWORD), ["Pagina B1", "Pagina B2"]);
      assert.ok(refusedWithoutPassword(first) && refusedWithoutPassword(second));
    });
    fs.rmSync(out, { recursive: true, force: true });
  });

  test("a password over 127 bytes is refused while typing and never sent; one of exactly 127 bytes opens the file", async () => {
    const out = tempDir();
    // Accented letters take two bytes each in UTF-8: 125 bytes of plain
    // letters and one "è" make 127.
    const exact = `${"a".repeat(125)}è`;
    await withPage(async ({ page }) => {
      const sent = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && sent.push(r.url()));
      await chooseFiles(page, [pdfFile("lungo.pdf", ["Pagina 1"])]);
      await fillPassword(page, `${exact}x`);
      await page.waitForSelector("#password-rule:not([aria-busy])", { state: "attached" });
      assert.ok(await page.isVisible("#password-rule"), "no note for a password over 127 bytes");
      assert.match(await page.textContent("#password-rule"), /\(128 byte\): al massimo 127 byte/);
      await page.click("#protect-button");
      assert.match(await page.textContent("#password-error"), /troppo lunga/);
      assert.deepEqual(sent, []);

      await fillPassword(page, exact);
      await page.waitForSelector("#password-rule:not([aria-busy])", { state: "attached" });
      assert.equal(await page.isVisible("#password-rule"), false, "the note shows for a password of 127 bytes");
      const downloading = page.waitForEvent("download");
      await protect(page);
      const file = await saveDownload(await downloading, out);
      assert.deepEqual(pageTexts(file, exact), ["Pagina 1"]);
      assert.ok(refusedWithoutPassword(file));
    });
    fs.rmSync(out, { recursive: true, force: true });
  });

  test("files that are no PDF are refused at once, before any upload", async () => {
    const png = Buffer.concat([Buffer.from("89504e470d0a1a0a", "hex"), Buffer.alloc(64)]);
    // Readers look for the header in the first 1,024 bytes only.
    const lateHeader = Buffer.concat([Buffer.alloc(1024, 0x20), makePdf(["Pagina 1"])]);
    const cases = [
      { name: "appunti.txt", mimeType: "text/plain", buffer: Buffer.from("solo testo, niente PDF\n") },
      { name: "vuoto.pdf", mimeType: "application/pdf", buffer: Buffer.alloc(0) },
      { name: "foto.pdf", mimeType: "application/pdf", buffer: png },
      { name: "tardi.PDF", mimeType: "application/pdf", buffer: lateHeader },
    ];
    await withPage(async ({ page }) => {
      const sent = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && sent.push(r.url()));
      await dropFiles(page, cases);
      for (const [i, c] of cases.entries()) {
        assert.equal(await entry(page, i).getAttribute("data-state"), "refused", c.name);
        assert.equal((await entry(page, i).locator(".file-result").textContent()).trim(), "Non è un file PDF.", c.name);
      }
      await fillPassword(page, PASSWORD);
      await page.click("#protect-button");
      assert.equal((await page.textContent("#choose-files-error")).trim(), "Scegli almeno un file PDF.");
      assert.deepEqual(sent, []);
    });
  });

  test("a damaged PDF gets an Italian line with the program's message below; the PDF beside it is still protected", async () => {
    await withPage(async ({ page }) => {
      const downloads = [];
      page.on("download", (d) => downloads.push(d.suggestedFilename()));
      await chooseFiles(page, [
        { name: "troncato.pdf", mimeType: "application/pdf", buffer: makePdf(["Pagina 1"]).subarray(0, 40) },
        pdfFile("buono.pdf", ["Pagina 1"]),
      ]);
      await fillPassword(page, PASSWORD);
      const refusal = page.waitForResponse((r) => r.url().endsWith("/encrypt"));
      const summary = await protect(page);
      await screenshot(page, "04-damaged-pdf");
      const reply = await refusal;
      assert.equal(reply.status(), 500);
      const { message } = await reply.json();

      assert.match(summary, /^Protetti 1 su 2; 1 non riuscito\./);
      assert.equal(await entry(page, 0).getAttribute("data-state"), "error");
      assert.match((await entry(page, 0).locator(".file-result").textContent()).trim(), /^Il file PDF è danneggiato o non leggibile: aprilo con un lettore PDF/);
      assert.equal(await entry(page, 0).locator(".file-detail .details-text").textContent(), message);
      assert.equal(await entry(page, 0).getByRole("button", { name: /Scarica comunque/ }).count(), 0);
      assert.equal(await entry(page, 1).getAttribute("data-state"), "done");
      assert.deepEqual(downloads, ["buono_protetto.pdf"]);
    });
  });

  test("a second Proteggi takes only the new file; a failed one is tried again on its own", async () => {
    const root = tempDir();
    await withPage(async ({ page }) => {
      await recordForms(page);
      const downloads = [];
      page.on("download", (d) => downloads.push(d.suggestedFilename()));
      const named = async () => (await sentForms(page)).map((f) => f.pdf_file);

      await chooseFiles(page, [pdfFile("primo.pdf", ["Pagina 1"])]);
      await fillPassword(page, PASSWORD);
      await protect(page);
      await chooseFiles(page, [pdfFile("secondo.pdf", ["Pagina 1"])]);
      assert.match(await protect(page), /il file è protetto/);
      assert.deepEqual(await named(), ["primo.pdf", "secondo.pdf"]);
      assert.deepEqual(downloads, ["primo_protetto.pdf", "secondo_protetto.pdf"]);
      assert.equal(await entry(page, 0).getAttribute("data-state"), "done");
      assert.equal(await entry(page, 0).locator(".file-download").count(), 1, "a done file lost its link");

      // Nothing left to do: nothing is sent.
      await page.click("#protect-button");
      await page.waitForSelector("#protect-report.status-info");
      assert.equal((await named()).length, 2);

      // A folder that is not there yet is refused at its field, before any
      // upload; once it exists, the third file goes.
      const folder = path.join(root, "arriva-dopo");
      await page.check("#save-local");
      await page.fill("#dest-folder", `  ${folder}  `);
      await chooseFiles(page, [pdfFile("terzo.pdf", ["Pagina 1"])]);
      await page.click("#protect-button");
      await page.waitForSelector("#dest-folder-error:not([hidden])");
      assert.match(await page.textContent("#dest-folder-error"), /non esiste/);
      assert.equal((await named()).length, 2);
      fs.mkdirSync(folder);
      // A folder in the way of the file's name fails the save of the third
      // file only; "Riprova" sends that one again once it is gone.
      fs.mkdirSync(path.join(folder, "terzo_protetto.pdf"));
      await protect(page);
      assert.equal(await entry(page, 2).getAttribute("data-state"), "error");
      assert.match(await entry(page, 2).locator(".file-result").textContent(), /Salvataggio nella cartella non riuscito/);
      fs.rmdirSync(path.join(folder, "terzo_protetto.pdf"));
      await entry(page, 2).getByRole("button", { name: /Riprova/ }).click();
      await page.waitForFunction(() => document.querySelectorAll("#file-list .file-item")[2].dataset.state === "done");
      assert.deepEqual(await named(), ["primo.pdf", "secondo.pdf", "terzo.pdf", "terzo.pdf"]);
      assert.ok(fs.existsSync(path.join(folder, "terzo_protetto.pdf")), "blanks around the folder were not trimmed");

      await page.click("#clear-files");
      assert.equal(await page.locator("#file-list .file-item").count(), 0);
    });
    fs.rmSync(root, { recursive: true, force: true });
  });

  test("nothing is sent while the form is not ready; the message stands under the field to fix, which gets the focus", async () => {
    const folder = tempDir();
    // Each row adds to the form what the row before it lacked.
    const cases = [
      { field: "choose-files", text: /^Scegli almeno un file PDF\.$/, setUp: async () => {} },
      {
        field: "password", text: /^La password è obbligatoria\.$/,
        setUp: (page) => chooseFiles(page, [pdfFile("a.pdf", ["Pagina 1"])]),
      },
      { field: "password-confirm", text: /non coincidono/, setUp: (page) => page.fill("#password", PASSWORD) },
      {
        field: "dest-folder", text: /cartella di destinazione/,
        setUp: async (page) => {
          await page.fill("#password-confirm", PASSWORD);
          await page.check("#save-local");
          await page.fill("#dest-folder", "   ");
        },
      },
      {
        field: "send-email", text: /^Nessun server SMTP è salvato/,
        setUp: async (page) => {
          await page.fill("#dest-folder", folder);
          await page.check("#send-email");
        },
      },
      {
        field: "recipient", text: /destinatario/,
        setUp: async (page) => {
          await page.click("#settings-panel summary");
          await page.fill("#smtp_server", "smtp.esempio.it");
          await page.click("#save-settings");
          await page.waitForSelector("#settings-status.status-success");
          await page.fill("#recipient", "   ");
        },
      },
      { field: "recipient", text: /«non-un-indirizzo» non sembra un indirizzo/, setUp: (page) => page.fill("#recipient", "a@esempio.it; non-un-indirizzo") },
    ];
    await withPage(async ({ page }) => {
      const sent = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && sent.push(r.url()));
      for (const c of cases) {
        await c.setUp(page);
        await page.click("#protect-button");
        const error = page.locator(`#${c.field}-error`);
        await error.waitFor();
        assert.match((await error.textContent()).trim(), c.text, c.field);
        assert.ok(await error.isVisible(), `${c.field}: the message is hidden`);
        assert.equal(await page.evaluate(() => document.activeElement.id), c.field);
        assert.equal(await page.getAttribute(`#${c.field}`, "aria-invalid"), "true");
        assert.match(await page.getAttribute(`#${c.field}`, "aria-describedby"), new RegExp(`${c.field}-error`));
      }
      await screenshot(page, "11-field-error");
      assert.deepEqual(sent, []);
      await page.fill("#recipient", "a@esempio.it");
      assert.equal(await page.getAttribute("#recipient", "aria-invalid"), null, "the mark stays after an edit");
    });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test("while a file is on its way its progress shows and the buttons are disabled, then its result", async () => {
    await withPage(async ({ page, browser }) => {
      // A slow line, so that the upload is seen under way.
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", {
        offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 1024 * 1024,
      });
      await chooseFiles(page, [pdfFile("grande.pdf", ["Pagina 1"], 3 * 1024 * 1024)]);
      await fillPassword(page, PASSWORD);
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
      await chooseFiles(page, [pdfFile("contratto.pdf", ["Pagina 1"])]);
      await fillPassword(page, PASSWORD);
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

  test("a name with a quote, a line break or a percent sign: Chromium escapes the first two in the upload; the program's name for the download and the saved file comes from the name as chosen", async () => {
    // The file's name, how Chromium writes it in the upload's form, and the
    // protected file's name that the program gives it on Linux.
    const cases = [
      ['a"b.pdf', 'filename="a%22b.pdf"', 'a"b_protetto.pdf'],
      ["riga\nnuova\r.pdf", 'filename="riga%0Anuova%0D.pdf"', "riga_nuova__protetto.pdf"],
      ["sconto 100%41.pdf", 'filename="sconto 100%41.pdf"', "sconto 100%41_protetto.pdf"],
    ];
    const folder = tempDir();
    await withPage(async ({ page }) => {
      const sentNames = [];
      await page.route("**/encrypt", async (route) => {
        sentNames.push(route.request().postDataBuffer().toString("utf8").match(/filename="[^"]*"/)[0]);
        await route.continue();
      });
      await fillPassword(page, PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", folder);
      for (const [i, [name, sent, protectedName]] of cases.entries()) {
        await chooseFiles(page, [pdfFile(name, ["Pagina 1"])]);
        const replied = page.waitForResponse((r) => r.url().endsWith("/encrypt"));
        const downloading = page.waitForEvent("download");
        await protect(page);
        assert.equal(sentNames[i], sent);
        const disposition = (await replied).headers()["content-disposition"];
        assert.ok(disposition.endsWith(`filename*=UTF-8''${encodeURIComponent(protectedName)}`), disposition);
        // Chromium's own download name may replace more (a quote, on every
        // system); the page names the download as the program does.
        await downloading;
        assert.equal(await entry(page, i).locator(".file-download").getAttribute("download"), protectedName);
        assert.ok(fs.existsSync(path.join(folder, protectedName)), `${protectedName} is not in the folder: ${fs.readdirSync(folder)}`);
      }
    });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test("a missing, relative or wrong folder is refused at its field before any upload", async () => {
    const root = tempDir();
    const aFile = path.join(root, "file.txt");
    fs.writeFileSync(aFile, "x");
    await withPage(async ({ page, program }) => {
      // Relative folders that exist from the program's working directory.
      fs.mkdirSync(path.join(program.cwd, "sotto"));
      const uploads = [];
      const checks = [];
      page.on("request", (r) => {
        if (r.url().endsWith("/encrypt")) uploads.push(r.url());
        if (r.url().includes("/check_folder")) checks.push(decodeURIComponent(new URL(r.url()).searchParams.get("path")));
      });
      await chooseFiles(page, [pdfFile("contratto.pdf", ["Pagina 1"])]);
      await fillPassword(page, PASSWORD);
      await page.check("#save-local");
      assert.match(await page.textContent("#dest-folder-hint"), /percorso completo.*\/home\/nome\/Documenti/);
      const cases = [
        { folder: path.join(root, "manca"), text: /non esiste/, checked: true },
        { folder: aFile, text: /non esiste/, checked: true },
        { folder: ".", text: /non è un percorso completo.*\/home\/nome\/Documenti/, checked: false },
        { folder: "sotto", text: /non è un percorso completo/, checked: false },
        { folder: "sotto/../..", text: /non è un percorso completo/, checked: false },
      ];
      for (const c of cases) {
        checks.length = 0;
        await page.fill("#dest-folder", c.folder);
        await page.click("#protect-button");
        await page.waitForSelector("#dest-folder-error:not([hidden])");
        assert.match(await page.textContent("#dest-folder-error"), c.text, c.folder);
        assert.match(await page.getAttribute("#dest-folder", "aria-describedby"), /dest-folder-error/);
        assert.deepEqual(checks, c.checked ? [c.folder] : [], c.folder);
        assert.equal(await page.isDisabled("#protect-button"), false);
      }
      assert.deepEqual(uploads, []);
      assert.deepEqual(fs.readdirSync(path.join(program.cwd, "sotto")), []);

      // A folder that goes away between the check and the save: the
      // program refuses it, the page says to choose it again with the
      // program's words behind «Dettagli», and nothing is downloaded.
      const downloads = [];
      page.on("download", (d) => downloads.push(d));
      await page.route((url) => url.pathname === "/check_folder", (route) => route.fulfill({ json: { is_folder: true } }));
      await page.fill("#dest-folder", path.join(root, "sparita"));
      await protect(page);
      assert.match(await entry(page, 0).locator(".file-result").textContent(), /La cartella di destinazione non esiste più .*: sceglila di nuovo/);
      assert.equal(await entry(page, 0).locator(".file-detail .details-text").textContent(), "La cartella di destinazione non è valida.");
      assert.deepEqual(downloads, []);
      assert.equal(uploads.length, 1);
    });
    fs.rmSync(root, { recursive: true, force: true });
  });
});
