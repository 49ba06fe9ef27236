// What the user sees at a desktop window and at a phone-sized one: the first
// view, a finished batch and an error, as screenshots in the build folder;
// and the messages that matter in view without scrolling.

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { dropFiles, fillPassword, pdfFile } = require("../support/actions.js");
const { withPage } = require("../support/session.js");

const SIZES = [{ width: 1280, height: 800 }, { width: 390, height: 844 }];

// Whether the element lies wholly inside the window as it is scrolled now.
function inView(page, selector) {
  return page.$eval(selector, (el) => {
    const box = el.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0;
  });
}

for (const size of SIZES) {
  describe(`a ${size.width}x${size.height} window`, () => {
    test("first view, a finished batch with its summary in view, and a failed one", async () => {
      await withPage(async ({ page }) => {
        await screenshot(page, `20-first-view-${size.width}`, { fullPage: false });
        const files = ["Pagina 1", "Pagina 2", "Pagina 3"].map((t, i) => pdfFile(`documento-${i + 1}.pdf`, [t]));
        await dropFiles(page, files);
        if (size.width >= 1024) {
          assert.ok(await inView(page, "#protect-button"), "Proteggi is out of view with three files listed");
        }
        await fillPassword(page, "Segreto è 42!");
        await page.click("#protect-button");
        await page.waitForSelector("#protect-status.status-success");
        assert.ok(await inView(page, "#protect-status"), "the summary is out of view");
        assert.equal(await page.evaluate(() => document.activeElement.id), "protect-status");
        await screenshot(page, `21-batch-done-${size.width}`, { fullPage: false });

        await dropFiles(page, [
          { name: "appunti.txt", mimeType: "text/plain", buffer: Buffer.from("testo") },
          { name: "rotto.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n1 0 obj\n<<") },
        ]);
        await page.click("#protect-button");
        await page.waitForSelector("#protect-status.status-error");
        assert.ok(await inView(page, "#protect-status"), "the summary is out of view");
        await screenshot(page, `22-batch-error-${size.width}`, { fullPage: false });
        await screenshot(page, `23-batch-error-${size.width}-whole`);
        // The summary leads to the failed file's own message.
        await page.click("#protect-status >> text=Vai al file non riuscito");
        assert.ok(await inView(page, "#file-list .file-item[data-state=error] .file-detail"), "the failed file's message is out of view");
      }, { viewport: size });
    });

    test("«Proteggi» stays in view and uncovered with both switches on, however far the page scrolls", async () => {
      await withPage(async ({ page }) => {
        const reachable = () => page.$eval("#protect-button", (el) => {
          const box = el.getBoundingClientRect();
          const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return box.top >= 0 && box.bottom <= window.innerHeight && (hit === el || el.contains(hit));
        });
        await page.check("#save-local");
        await page.check("#send-email");
        assert.ok(await reachable(), "Proteggi is out of view with both switches on");
        await dropFiles(page, Array.from({ length: 8 }, (_, i) => pdfFile(`documento-${i + 1}.pdf`, ["Pagina 1"])));
        for (const y of [0, 300, 600, 100000]) {
          await page.evaluate((top) => window.scrollTo(0, top), y);
          assert.ok(await reachable(), `Proteggi is out of view at scroll ${y}`);
        }
        await page.evaluate(() => window.scrollTo(0, 0));
        await screenshot(page, `25-action-bar-${size.width}`, { fullPage: false });

        // A message the page scrolls to is not hidden under the bar: the
        // last field's, with the page scrolled to the top.
        await fillPassword(page, "Segreto è 42!");
        await page.fill("#dest-folder", "/tmp");
        await page.click("#settings-panel summary");
        await page.fill("#smtp_server", "smtp.esempio.it");
        await page.click("#save-settings");
        await page.waitForSelector("#settings-status.status-success");
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.click("#protect-button");
        const uncovered = await page.$eval("#recipient-error", (el) => {
          const box = el.getBoundingClientRect();
          const hit = document.elementFromPoint(box.left + 4, box.top + box.height / 2);
          return box.top >= 0 && box.bottom <= window.innerHeight && el.contains(hit);
        });
        assert.ok(uncovered, "the recipient's message is out of view or under the bar");
      }, { viewport: size });
    });

    test("a refused setting: the message at its field, in view", async () => {
      await withPage(async ({ page }) => {
        await page.click("#settings-panel summary");
        await page.fill("#smtp_port", "70000");
        await page.click("#save-settings");
        assert.ok(await inView(page, "#smtp_port-error"), "the port's message is out of view");
        await screenshot(page, `24-settings-error-${size.width}`, { fullPage: false });
      }, { viewport: size });
    });
  });
}
