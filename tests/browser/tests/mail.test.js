// Sending by e-mail from the page: after a failed e-mail the user learns
// what went wrong and that the file is already in the folder.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { describe, test } = require("node:test");
const { entry, pdfFile, protect, tempDir } = require("../support/actions.js");
const { screenshot } = require("../support/browser.js");
const { withPage } = require("../support/session.js");

const PASSWORD = "Segreto è 42!";

describe("sending by e-mail", () => {
  test("after a failed e-mail the entry shows the program's message and that the file was saved", async () => {
    const folder = tempDir();
    await withPage(async ({ page }) => {
      const downloads = [];
      page.on("download", (d) => downloads.push(d));
      // No SMTP server is configured, so the mail step fails after the save.
      await page.setInputFiles("#pdf-input", [pdfFile("fattura.pdf", ["Pagina 1"])]);
      await page.fill("#password", PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", folder);
      await page.check("#send-email");
      await page.fill("#recipient", "cliente@esempio.it");
      const failure = page.waitForResponse((r) => r.url().endsWith("/encrypt"));
      assert.match(await protect(page), /Operazione non riuscita/);  // the run's summary
      await screenshot(page, "10-mail-failed");
      const reply = await failure;
      assert.equal(reply.status(), 500);
      const { message } = await reply.json();
      const shown = (await entry(page, 0).locator(".file-result").textContent()).trim();
      assert.ok(shown.startsWith(message), shown);
      assert.match(shown, /già stato salvato nella cartella/);
      assert.ok(fs.existsSync(path.join(folder, "fattura_protetto.pdf")));
      assert.deepEqual(downloads, []);
    });
    fs.rmSync(folder, { recursive: true, force: true });
  });
});
