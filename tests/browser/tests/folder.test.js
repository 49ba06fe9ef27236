// "Scegli cartella": the folder from the desktop's dialog goes into the
// destination field, a cancel leaves it alone, and the page stays usable
// while the dialog is open. A fake zenity stands in for the dialog.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { describe, test } = require("node:test");
const { withPage } = require("../support/session.js");

const CHOSEN = "/home/utente/Documenti/Protetti è";

describe("folder chooser", () => {
  test("the chosen folder goes into the destination field, which stays editable", async () => {
    await withPage(async ({ page }) => {
      await page.check("#save-local");
      await page.click("#choose-folder");
      await page.waitForFunction((v) => document.getElementById("dest-folder").value === v, CHOSEN);
      assert.equal(await page.isDisabled("#choose-folder"), false);
      await page.fill("#dest-folder", "/tmp/a-mano");
      assert.equal(await page.inputValue("#dest-folder"), "/tmp/a-mano");
    }, { prepare: (program) => program.fakeFolderDialog(CHOSEN) });
  });

  test("a cancelled dialog leaves the field as it was", async () => {
    await withPage(async ({ page }) => {
      await page.check("#save-local");
      await page.fill("#dest-folder", "/tmp/prima");
      const reply = page.waitForResponse((r) => r.url().endsWith("/select_folder"));
      await page.click("#choose-folder");
      assert.deepEqual(await (await reply).json(), { folder: "" });
      await page.waitForFunction(() => !document.getElementById("choose-folder").disabled);
      assert.equal(await page.inputValue("#dest-folder"), "/tmp/prima");
    }, { prepare: (program) => program.fakeFolderDialog("") });
  });

  test("while the dialog is open the settings can be saved; the folder arrives afterwards", async () => {
    const release = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-dialog-")), "chiudi");
    await withPage(async ({ page }) => {
      await page.check("#save-local");
      await page.click("#choose-folder");
      assert.equal(await page.isDisabled("#choose-folder"), true, "the button can open a second dialog");
      // The hint about the dialog stands under the folder field, not at the foot of the form.
      assert.match(await page.textContent("#folder-status"), /finestra/);
      assert.ok(await page.isVisible("#folder-status"));
      await page.click("#settings-panel summary");
      await page.click("#save-settings");
      await page.waitForSelector("#settings-status.status-success");
      assert.equal(await page.inputValue("#dest-folder"), "", "the folder arrived before the dialog closed");
      fs.writeFileSync(release, "");
      await page.waitForFunction((v) => document.getElementById("dest-folder").value === v, CHOSEN);
    }, { prepare: (program) => program.fakeFolderDialog(CHOSEN, release) });
    fs.rmSync(path.dirname(release), { recursive: true, force: true });
  });
});
