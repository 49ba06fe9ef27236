// The page as people use it: the password helpers, the keyboard alone, and a
// narrow window.

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { makePdf } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

describe("password helpers", () => {
  test("Genera makes a strong, shown password that Copia puts on the clipboard and nowhere else", async () => {
    await withPage(async ({ page, browser }) => {
      await browser.context.grantPermissions(["clipboard-read", "clipboard-write"]);
      await page.click("#generate-password");
      const first = await page.inputValue("#password");
      assert.equal(first.length, 20);
      assert.equal(await page.getAttribute("#password", "type"), "text", "a generated password is not shown");
      await page.click("#generate-password");
      assert.notEqual(await page.inputValue("#password"), first);

      await page.click("#toggle-password");
      assert.equal(await page.getAttribute("#password", "type"), "password");
      assert.equal(await page.getAttribute("#toggle-password", "aria-pressed"), "false");

      const password = await page.inputValue("#password");
      await page.click("#copy-password");
      await page.waitForSelector("#protect-status.status-success");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), password);
      const elsewhere = await page.evaluate((p) => document.documentElement.outerHTML.includes(p) || document.body.innerText.includes(p), password);
      assert.equal(elsewhere, false, "the password shows up outside its field");
    });
  });
});

describe("keyboard and narrow window", () => {
  test("every control is reached with Tab and works from the keyboard", async () => {
    await withPage(async ({ page }) => {
      const reached = new Set();
      for (let i = 0; i < 20; i += 1) {
        await page.keyboard.press("Tab");
        reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
      }
      for (const id of ["shutdown-button", "choose-files", "password", "toggle-password", "generate-password", "copy-password", "save-local", "send-email", "protect-button", "SUMMARY"]) {
        assert.ok(reached.has(id), `${id} cannot be reached with Tab`);
      }

      await page.focus("#save-local");
      await page.keyboard.press("Space");
      assert.ok(await page.isVisible("#dest-folder"), "the switch does not answer the space bar");
      await page.focus("#settings-panel summary");
      await page.keyboard.press("Enter");
      assert.ok(await page.isVisible("#smtp_server"), "the settings panel does not open with Enter");

      await page.focus("#password");
      await page.keyboard.type("x");
      await page.keyboard.press("Enter");
      assert.equal(await page.textContent("#protect-status"), "Nessun file PDF caricato.", "Enter in the password does not submit");
    });
  });

  test("on a narrow window nothing runs off the side, with results and settings open", async () => {
    await withPage(async ({ page }) => {
      await page.setInputFiles("#pdf-input", [{
        name: "un_nome_di_file_davvero_molto_lungo_senza_spazi_per_vedere_se_va_a_capo.pdf",
        mimeType: "application/pdf",
        buffer: makePdf(["Pagina 1"]),
      }]);
      await page.fill("#password", "segreta");
      await page.click("#protect-button");
      await page.waitForSelector("#protect-status.status-success");
      await page.check("#save-local");
      await page.check("#send-email");
      await page.click("#settings-panel summary");
      await screenshot(page, "09-narrow");
      const [scrollWidth, width] = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      assert.ok(scrollWidth <= width, `the page is ${scrollWidth}px wide in a ${width}px window`);
    }, { viewport: { width: 360, height: 740 } });
  });
});
