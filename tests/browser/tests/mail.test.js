// Sending by e-mail from the page: a list typed with semicolons reaches every
// recipient on a real SMTP server; after a failed e-mail the user learns
// which step failed and can still have the protected file.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { describe, test } = require("node:test");
const { chooseFiles, entry, fillPassword, pdfFile, protect, recordForms, saveDownload, sentForms, tempDir } = require("../support/actions.js");
const { screenshot } = require("../support/browser.js");
const { pageTexts, refusedWithoutPassword } = require("../support/pdf.js");
const { SmtpServer } = require("../support/smtp.js");
const { withPage } = require("../support/session.js");

const PASSWORD = "Segreto è 42!";

describe("sending by e-mail", () => {
  test("recipients separated by a semicolon all get the e-mail", async () => {
    const smtp = await SmtpServer.start();
    try {
      await withPage(async ({ page }) => {
        await recordForms(page);
        await chooseFiles(page, [pdfFile("fattura.pdf", ["Pagina 1"])]);
        await fillPassword(page, PASSWORD);
        await page.check("#send-email");
        await page.fill("#recipient", "primo@esempio.it; Secondo Rossi <secondo@esempio.it>;");
        assert.match(await protect(page), /il file è protetto/);
        assert.match(await entry(page, 0).locator(".file-result").textContent(), /Inviato per e-mail/);
        assert.equal((await sentForms(page))[0].recipient, "primo@esempio.it, Secondo Rossi <secondo@esempio.it>");
        const mails = await smtp.mails();
        assert.equal(mails.length, 1);
        assert.deepEqual(mails[0].rcpt_tos.sort(), ["primo@esempio.it", "secondo@esempio.it"]);
      }, {
        prepare: (program) => {
          program.env.SSL_CERT_FILE = smtp.info.ca;
          fs.writeFileSync(program.path("settings.json"), JSON.stringify(smtp.account()));
        },
      });
    } finally {
      await smtp.stop();
    }
  });

  test("after a failed e-mail the entry says so, with the program's message, and «Scarica comunque» gives the file", async () => {
    const folder = tempDir();
    const out = tempDir();
    await withPage(async ({ page }) => {
      const downloads = [];
      page.on("download", (d) => downloads.push(d));
      await recordForms(page);
      // The saved SMTP server does not listen, so the mail step fails after
      // the save.
      await chooseFiles(page, [pdfFile("fattura.pdf", ["Pagina 1", "Pagina 2"])]);
      await fillPassword(page, PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", folder);
      await page.check("#send-email");
      await page.fill("#recipient", "cliente@esempio.it");
      const failure = page.waitForResponse((r) => r.url().endsWith("/encrypt"));
      assert.match(await protect(page), /^Non riuscito: il motivo è sotto il nome del file\./);  // the run's summary
      await screenshot(page, "10-mail-failed");
      const reply = await failure;
      assert.equal(reply.status(), 500);
      const { message } = await reply.json();
      const headline = (await entry(page, 0).locator(".file-result").textContent()).trim();
      assert.match(headline, /^Invio per e-mail non riuscito\./);
      assert.match(headline, /già salvato nella cartella/);
      assert.equal(await entry(page, 0).locator(".file-detail .details-text").textContent(), message);
      assert.ok(fs.existsSync(path.join(folder, "fattura_protetto.pdf")));
      assert.deepEqual(downloads, []);

      const downloading = page.waitForEvent("download");
      await entry(page, 0).getByRole("button", { name: /Scarica comunque/ }).click();
      const file = await saveDownload(await downloading, out);
      assert.equal(path.basename(file), "fattura_protetto.pdf");
      const again = (await sentForms(page))[1];
      assert.deepEqual([again.save_local, again.send_email], ["false", "false"]);
      assert.ok(refusedWithoutPassword(file));
      assert.deepEqual(pageTexts(file, PASSWORD), ["Pagina 1", "Pagina 2"]);
      assert.equal(await entry(page, 0).getAttribute("data-state"), "done");
      assert.match(await entry(page, 0).locator(".file-result").textContent(), /Già salvato nella cartella, non inviato per e-mail\./);
    }, { prepare: (program) => fs.writeFileSync(program.path("settings.json"), JSON.stringify({ smtp_server: "127.0.0.1", smtp_port: 9 })) });
    [folder, out].forEach((d) => fs.rmSync(d, { recursive: true, force: true }));
  });
});
