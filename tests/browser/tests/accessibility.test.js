// What a screen reader gets from the page: the opening password never in
// clear, only the hints that are shown, names that tell one control from
// another, and targets large enough to hit.

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { accessibilityTree, accessibleNode } = require("../support/accessibility.js");
const { chooseFiles, fillPassword, pdfFile, protect } = require("../support/actions.js");
const { withPage } = require("../support/session.js");

const SECRET = "Segreto-PDF-42";
const SIZES = [{ width: 1280, height: 800 }, { width: 390, height: 844 }];

describe("the opening password", () => {
  test("its value is masked in the accessibility tree, in the field and in its confirmation", async () => {
    await withPage(async ({ page }) => {
      await fillPassword(page, SECRET);
      assert.equal(await page.inputValue("#password-confirm"), SECRET);
      const tree = await accessibilityTree(page);
      assert.equal(JSON.stringify(tree).includes(SECRET), false, "the password is in the accessibility tree");
      const field = await accessibleNode(page, "textbox", "Password di apertura");
      assert.notEqual(field.value, "", "the field's value is not even masked");
      // Shown on request, it is the user's choice that it be read.
      await page.click("#toggle-password");
      assert.equal((await accessibleNode(page, "textbox", "Password di apertura")).value, SECRET);
      await page.click("#toggle-password");
      assert.equal(JSON.stringify(await accessibilityTree(page)).includes(SECRET), false);
    });
  });
});

describe("descriptions", () => {
  test("a field is described only by the hints that are shown", async () => {
    await withPage(async ({ page }) => {
      const described = async (role, name) => (await accessibleNode(page, role, name)).description;

      // The program's answer about the rule comes a moment after typing.
      const typed = async (text) => {
        await page.fill("#password", text);
        await page.waitForSelector("#password-rule:not([aria-busy])", { state: "attached" });
      };
      await typed("abc");
      const short = await described("textbox", "Password di apertura");
      assert.match(short, /Robustezza: debole/);
      assert.doesNotMatch(short, /127 byte|troppo lunga/);
      await typed("x".repeat(128));
      assert.match(await described("textbox", "Password di apertura"), /troppo lunga/);
      await typed("perché\u00a0no");
      assert.match(await described("textbox", "Password di apertura"), /U\+00A0 \(spazio unificatore\)/);

      await page.check("#send-email");
      // No server saved: the switch says so.
      assert.match(await described("switch", "Invia per e-mail"), /Nessun server SMTP è ancora salvato/);
      await page.fill("#recipient", "cliente@esempio.it");
      assert.doesNotMatch(await described("textbox", "Destinatario"), /Non è un indirizzo/);

      await page.click("#settings-panel summary");
      await page.fill("#smtp_user", "cliente@esempio.it");
      assert.doesNotMatch(await described("textbox", "Utente (è anche il mittente)"), /Non è un indirizzo/);
      await page.fill("#smtp_user", "mario");
      assert.match(await described("textbox", "Utente (è anche il mittente)"), /Non è un indirizzo/);
      await page.fill("#smtp_server", "smtp.esempio.it");
      await page.click("#save-settings");
      await page.waitForSelector("#settings-status.status-success");
      assert.equal(await described("switch", "Invia per e-mail"), "");
    });
  });

  test("the summary's arrow is no part of its name", async () => {
    await withPage(async ({ page }) => {
      const tree = await accessibilityTree(page);
      const summaries = tree.filter((n) => n.role === "DisclosureTriangle");
      assert.ok(summaries.some((n) => /^Impostazioni e-mail/.test(n.name)), "no settings summary");
      for (const summary of summaries) assert.doesNotMatch(summary.name, /▸/);
    });
  });
});

describe("names", () => {
  test("each «Mostra» button is named after the password it shows, before and after a press", async () => {
    // The button, the password it shows, and a step that brings it in view.
    const toggles = [
      ["#toggle-password", "la password", null],
      ["#toggle-owner-password", "la password del proprietario", "#limits summary"],
      ["#toggle-smtp-pass", "la password SMTP", "#settings-panel summary"],
    ];
    await withPage(async ({ page }) => {
      for (const [button, what, open] of toggles) {
        if (open) {
          await page.click(open);
        }
        await accessibleNode(page, "button", `Mostra ${what}`);
        await page.click(button);
        assert.equal(await page.textContent(button), "Nascondi");
        await accessibleNode(page, "button", `Nascondi ${what}`);
        await page.click(button);
        await accessibleNode(page, "button", `Mostra ${what}`);
      }
      const names = (await accessibilityTree(page)).filter((n) => n.role === "button").map((n) => n.name);
      assert.deepEqual(names.filter((n) => n === "Mostra" || n === "Nascondi"), [], "a button is named only «Mostra» or «Nascondi»");
    });
  });
});

for (const size of SIZES) {
  test(`at ${size.width}x${size.height} each «Scarica» names its file and is at least 24 px tall`, async () => {
    await withPage(async ({ page }) => {
      await chooseFiles(page, [pdfFile("primo.pdf", ["Pagina 1"]), pdfFile("secondo.pdf", ["Pagina 1"])]);
      await fillPassword(page, SECRET);
      await protect(page);
      const tree = await accessibilityTree(page);
      const links = tree.filter((n) => n.role === "link" && n.name.startsWith("Scarica ")).map((n) => n.name);
      assert.deepEqual(links, ["Scarica primo_protetto.pdf", "Scarica secondo_protetto.pdf"]);
      for (const box of await page.locator(".file-download").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().height))) {
        assert.ok(box >= 24, `a link is ${box} px tall`);
      }
    }, { viewport: size });
  });
}

// What the live regions say during a run: the summary once, and at most one
// line for each file whose outcome is worth hearing (a failure); the
// progress is shown, not announced, and the summary is not also focused.
test("a run of six files with two failures is announced as two failures and one summary", async () => {
  await withPage(async ({ page }) => {
    await page.evaluate(() => {
      window.announced = [];
      const live = [...document.querySelectorAll("[aria-live]:not([aria-live=off]), [role=status], [role=alert]")];
      const observer = new MutationObserver((records) => {
        for (const region of new Set(records.map((r) => live.find((l) => l.contains(r.target))).filter(Boolean))) {
          const text = region.textContent.trim();
          if (text !== "") {
            window.announced.push(`${region.id}: ${text}`);
          }
        }
      });
      live.forEach((l) => observer.observe(l, { childList: true, subtree: true, characterData: true }));
    });
    const broken = (n) => ({ name: `rotto-${n}.pdf`, mimeType: "application/pdf", buffer: Buffer.from(`%PDF-1.4\n${n} 0 obj\n<<`) });
    await chooseFiles(page, [pdfFile("a.pdf", ["1"]), broken(1), pdfFile("b.pdf", ["1"]), pdfFile("c.pdf", ["1"]), broken(2), pdfFile("d.pdf", ["1"])]);
    await fillPassword(page, SECRET);
    await page.evaluate(() => { window.announced = window.announced.filter((a) => !a.startsWith("password")); });
    const start = await page.evaluate(() => window.announced.length);
    await protect(page);
    await page.waitForTimeout(300);
    const during = (await page.evaluate(() => window.announced)).slice(start);
    assert.deepEqual(during.filter((a) => a.startsWith("protect-announce")), ["protect-announce: Non riuscito: rotto-1.pdf.", "protect-announce: Non riuscito: rotto-2.pdf."]);
    const summaries = during.filter((a) => a.startsWith("protect-status"));
    assert.equal(summaries.length, 1, summaries.join(" | "));
    assert.match(summaries[0], /Protetti 4 su 6; 2 non riusciti\./);
    assert.deepEqual(during.filter((a) => !/^protect-(announce|status)/.test(a)), [], "other regions spoke during the run");
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "protect-status");
  });
});
