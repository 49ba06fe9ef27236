// The password rule as the page applies it while the user types: a table of
// passwords, each either taken or refused with a sentence that says what to
// change, and nothing uploaded for a refused one. "Genera" only ever makes
// passwords the rule takes.

const assert = require("node:assert/strict");
const { test } = require("node:test");
const { chooseFiles, fillPassword, pdfFile } = require("../support/actions.js");
const { withPage } = require("../support/session.js");

// [label, password, null when taken or the sentence's pattern]
const CASES = [
  ["plain ASCII", "Segreto-PDF-42", null],
  ["blanks around", "  segreto  ", null],
  ["only blanks", "    ", null],
  ["an accent", "perché", null],
  ["CJK", "密码保护文件", null],
  ["an emoji", "chiave🔑segreta", null],
  ["exactly 127 bytes", `${"a".repeat(125)}è`, null],
  ["128 bytes", "a".repeat(128), /troppo lunga: .*al massimo 127 byte.*ora ne occupa 128/],
  ["a character across byte 127", `${"a".repeat(126)}è`, /troppo lunga.*ora ne occupa 128/],
  ["the decomposed accent", "perche\u0301", /l'accento scritto a parte/],
  ["full-width letters", "ＰＤＦ segreto", /trasformano \(«Ｐ», «Ｄ», «Ｆ»\)/],
  ["the ligature", "ﬁnestra", /trasformano \(«ﬁ»\)/],
  ["a no-break space", "due\u00a0parole", /spazio speciale/],
  ["a soft hyphen", "sil\u00adlaba", /carattere invisibile/],
  ["a zero-width space", "a\u200bb", /carattere invisibile/],
  ["a tab", "a\tb", /caratteri di controllo/],
  ["a NUL", "a\u0000b", /caratteri di controllo/],
  ["a right-to-left mark", "a\u200fb", /caratteri di controllo/],
  ["Hebrew alone", "שלום", null],
  ["Hebrew with Latin letters", "שלוםabc", /mescola lettere scritte da destra a sinistra/],
  ["Arabic ending in a digit", "سلام1", /non inizia e non finisce/],
];

test("each password is taken or refused while typing, with what to change; nothing is uploaded for a refused one", async () => {
  await withPage(async ({ page }) => {
    const uploads = [];
    page.on("request", (r) => r.url().endsWith("/encrypt") && uploads.push(r.url()));
    await page.route((url) => url.pathname === "/encrypt", (route) => route.abort());
    await chooseFiles(page, [pdfFile("a.pdf", ["Pagina 1"])]);
    for (const [label, password, refusal] of CASES) {
      await fillPassword(page, password);
      const shown = await page.isVisible("#password-rule");
      if (refusal === null) {
        assert.equal(shown, false, `${label}: refused`);
        continue;
      }
      assert.ok(shown, `${label}: taken`);
      assert.match(await page.textContent("#password-rule"), refusal, label);
      await page.click("#protect-button");
      assert.match(await page.textContent("#password-error"), refusal, label);
      assert.equal(await page.evaluate(() => document.activeElement.id), "password", label);
    }
    assert.deepEqual(uploads, []);
  });
});

test("«Genera» only makes passwords that the rule takes", async () => {
  await withPage(async ({ page }) => {
    const generated = [];
    for (let i = 0; i < 25; i += 1) {
      await page.click("#generate-password");
      generated.push(await page.inputValue("#password"));
      assert.equal(await page.isVisible("#password-rule"), false, generated[i]);
    }
    assert.equal(new Set(generated).size, generated.length);
    const problems = await page.evaluate(async (list) => {
      const { passwordRuleProblem } = await import("/static/js/password-rule.js");
      return list.map(passwordRuleProblem);
    }, generated);
    assert.deepEqual(problems, generated.map(() => null));
  });
});
