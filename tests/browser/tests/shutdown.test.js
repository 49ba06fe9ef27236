// "Chiudi programma": asks first, then ends the program, says so, and the
// page sends nothing more.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { describe, test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { chooseFiles, fillPassword } = require("../support/actions.js");
const { makePdf } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

describe("ending the program", () => {
  test("cancelling the confirmation keeps the program running", async () => {
    await withPage(async ({ page, program }) => {
      await page.click("#shutdown-button");
      assert.ok(await page.isVisible("#shutdown-dialog"));
      await screenshot(page, "07-shutdown-confirm");
      await page.click("#shutdown-cancel");
      assert.equal(await page.isVisible("#shutdown-dialog"), false);
      await page.reload();
      assert.equal(program.exit, null);
      assert.ok(await page.isVisible("#protect-form"));
    });
  });

  test("the confirmation warns when work is still under way", async () => {
    const release = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-dialog-")), "chiudi");
    await withPage(async ({ page }) => {
      await page.click("#shutdown-button");
      assert.equal(await page.isVisible("#shutdown-busy"), false);
      await page.click("#shutdown-cancel");
      await page.check("#save-local");
      await page.click("#choose-folder");
      await page.click("#shutdown-button");
      assert.ok(await page.isVisible("#shutdown-busy"), "no warning while the folder dialog is open");
      await page.click("#shutdown-cancel");
      fs.writeFileSync(release, "");
    }, { prepare: (program) => program.fakeFolderDialog("/tmp", release) });
    fs.rmSync(path.dirname(release), { recursive: true, force: true });
  });

  test("confirming ends the process with status 0; the page says so and sends nothing more", async () => {
    await withPage(async ({ page, program }) => {
      // Ready to send: a file, a password and settings, as a user might leave them.
      await chooseFiles(page, [{ name: "a.pdf", mimeType: "application/pdf", buffer: makePdf(["Pagina 1"]) }]);
      await fillPassword(page, "segreta");
      // Every request the page starts from here on, by fetch or XHR.
      await page.evaluate(() => {
        window.sent = [];
        const fetch = window.fetch;
        window.fetch = (url, init) => {
          window.sent.push(String(url));
          return fetch(url, init);
        };
        const send = XMLHttpRequest.prototype.send;
        XMLHttpRequest.prototype.send = function (body) {
          window.sent.push("xhr");
          return send.call(this, body);
        };
      });
      await page.click("#shutdown-button");
      await page.click("#shutdown-confirm");
      await page.waitForSelector("#ended", { state: "visible" });
      assert.match(await page.textContent("#ended"), /Il programma è stato chiuso/);
      assert.equal(await page.isVisible("#protect-form"), false);
      await screenshot(page, "08-ended");

      assert.deepEqual(await program.exited, { code: 0, signal: null });
      await page.evaluate(() => {
        document.getElementById("protect-form").requestSubmit();
        document.getElementById("settings-form").requestSubmit();
        document.getElementById("test-smtp").click();
        document.getElementById("choose-folder").click();
      });
      assert.deepEqual(await page.evaluate(() => window.sent), ["/shutdown"]);
    });
  });
});
