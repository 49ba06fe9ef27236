// The page as people use it: the password helpers, the keyboard alone, and a
// narrow window.

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { screenshot } = require("../support/browser.js");
const { chooseFiles, fillPassword } = require("../support/actions.js");
const { makePdf } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

// Whether a field shows dots instead of its text, by style or by type.
function masked(page, selector) {
  return page.$eval(selector, (el) => el.type === "password" || getComputedStyle(el).webkitTextSecurity !== "none");
}

describe("password helpers", () => {
  test("Genera makes a strong, shown password that Copia puts on the clipboard and nowhere else", async () => {
    await withPage(async ({ page, browser }) => {
      await browser.context.grantPermissions(["clipboard-read", "clipboard-write"]);
      await page.click("#generate-password");
      const first = await page.inputValue("#password");
      assert.equal(first.length, 20);
      assert.equal(await masked(page, "#password"), false, "a generated password is not shown");
      assert.equal(await page.isVisible("#password-confirm"), false, "a shown password still asks for confirmation");
      await page.click("#generate-password");
      assert.notEqual(await page.inputValue("#password"), first);
      assert.match(await page.textContent("#password-strength"), /buona/);

      const row = await page.locator("#toggle-password").boundingBox();
      await page.click("#toggle-password");
      assert.equal(await masked(page, "#password"), true);
      assert.equal(await page.textContent("#toggle-password"), "Mostra");
      assert.deepEqual(await page.locator("#toggle-password").boundingBox(), row, "the button moved when its label changed");
      assert.equal(await page.inputValue("#password-confirm"), await page.inputValue("#password"), "Genera left the confirmation empty");
      // Not a login: a new password, with no user name field before it.
      for (const id of ["password", "password-confirm"]) {
        assert.equal(await page.getAttribute(`#${id}`, "autocomplete"), "new-password", id);
      }
      const before = await page.$$eval("#protect-form input", (inputs) => inputs
        .slice(0, inputs.findIndex((i) => i.id === "password"))
        .filter((i) => !["file", "checkbox"].includes(i.type)).map((i) => i.id));
      assert.deepEqual(before, [], "a field before the password could pass for its user name");

      const password = await page.inputValue("#password");
      await page.click("#copy-password");
      await page.waitForSelector("#password-status.status-success");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), password);
      const elsewhere = await page.evaluate((p) => document.documentElement.outerHTML.includes(p) || document.body.innerText.includes(p), password);
      assert.equal(elsewhere, false, "the password shows up outside its field");
    });
  });
});

describe("keyboard and narrow window", () => {
  test("every control is reached with Tab and works from the keyboard", async () => {
    await withPage(async ({ page }) => {
      const order = [];
      for (let i = 0; i < 20; i += 1) {
        await page.keyboard.press("Tab");
        order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
      }
      const reached = new Set(order);
      for (const id of ["shutdown-button", "choose-files", "password", "toggle-password", "generate-password", "copy-password", "password-confirm", "save-local", "send-email", "protect-button", "SUMMARY"]) {
        assert.ok(reached.has(id), `${id} cannot be reached with Tab`);
      }
      // The selected tab of the two ways of working, then the file button.
      assert.deepEqual(order.slice(0, 2), ["tab-shared", "choose-files"], "the first Tab stops are not the mode tab and the file button");
      assert.equal(order[order.indexOf("SUMMARY") + 1], "shutdown-button", "«Chiudi programma» is not the last control");

      await page.focus("#save-local");
      await page.keyboard.press("Space");
      assert.ok(await page.isVisible("#dest-folder"), "the switch does not answer the space bar");
      await page.focus("#settings-panel summary");
      await page.keyboard.press("Enter");
      assert.ok(await page.isVisible("#smtp_server"), "the settings panel does not open with Enter");

      await page.focus("#password");
      await page.keyboard.type("x");
      await page.keyboard.press("Enter");
      assert.equal(await page.textContent("#choose-files-error"), "Scegli almeno un file PDF.", "Enter in the password does not submit");
    });
  });

  test("on a narrow window nothing runs off the side, with results and settings open", async () => {
    await withPage(async ({ page }) => {
      await chooseFiles(page, [{
        name: "un_nome_di_file_davvero_molto_lungo_senza_spazi_per_vedere_se_va_a_capo.pdf",
        mimeType: "application/pdf",
        buffer: makePdf(["Pagina 1"]),
      }]);
      await fillPassword(page, "segreta");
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
