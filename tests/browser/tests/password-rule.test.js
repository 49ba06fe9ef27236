// The password rule as the page shows it while the user types: the page asks
// the program and shows its answer at the field, for each password of a
// table either nothing or the sentence that says what to change (naming the
// character); an answer that comes after the value changed is dropped;
// nothing is uploaded for a refused password, while a program that does not
// answer the check stops nothing. "Genera" only ever makes passwords the
// program takes.

const assert = require("node:assert/strict");
const { test } = require("node:test");
const { chooseFiles, fillPassword, pdfFile } = require("../support/actions.js");
const { withPage } = require("../support/session.js");

// The program's answer for the value typed last is shown.
async function settled(page) {
  await page.waitForSelector("#password-rule:not([aria-busy])", { state: "attached" });
}

async function typePassword(page, password) {
  await fillPassword(page, password);
  await settled(page);
}

// [label, password, null when taken or the sentence's pattern]
const CASES = [
  ["plain ASCII", "Segreto-PDF-42", null],
  ["blanks around", "  segreto  ", null],
  ["an accent", "perché", null],
  ["CJK", "密码保护文件", null],
  ["symbols in Unicode 3.2", "€ 5 ©", null],
  ["exactly 127 bytes", `${"a".repeat(125)}è`, null],
  ["Hebrew alone", "שלום", null],
  ["an emoji", "chiave🙂segreta", /non riconoscono.*: «🙂» \(U\+1F642\)\. Toglili o sostituiscili\./],
  ["the rupee sign", "prezzo₹100", /«₹» \(U\+20B9\)/],
  ["a flag", "forza🇮🇹", /«🇮» \(U\+1F1EE\), «🇹» \(U\+1F1F9\)/],
  ["the Reiwa sign", "㋿2019", /«㋿» \(U\+32FF\)/],
  ["128 bytes", "a".repeat(128), /troppo lunga \(128 byte\): al massimo 127 byte/],
  ["the decomposed accent", "perche\u0301", /«e» seguita da U\+0301/],
  ["full-width letters", "ＰＤＦ segreto", /trasformano.*«Ｐ» \(U\+FF30\), «Ｄ» \(U\+FF24\), «Ｆ» \(U\+FF26\)/],
  ["a no-break space", "due\u00a0parole", /U\+00A0 \(spazio unificatore\)/],
  ["a tab", "a\tb", /U\+0009 \(tabulazione\)/],
  ["Hebrew with Latin letters", "שלוםabc", /da destra a sinistra/],
];

test("the program's answer shows at the field while typing; nothing is uploaded for a refused password", async () => {
  await withPage(async ({ page }) => {
    const uploads = [];
    page.on("request", (r) => r.url().endsWith("/encrypt") && uploads.push(r.url()));
    await page.route((url) => url.pathname === "/encrypt", (route) => route.abort());
    await chooseFiles(page, [pdfFile("a.pdf", ["Pagina 1"])]);
    for (const [label, password, refusal] of CASES) {
      await typePassword(page, password);
      const shown = await page.isVisible("#password-rule");
      if (refusal === null) {
        assert.equal(shown, false, `${label}: refused`);
        assert.notEqual(await page.textContent("#password-strength"), "", `${label}: no strength hint`);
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

test("an answer for a value no longer typed is dropped", async () => {
  await withPage(async ({ page }) => {
    // The refusal of the emoji password comes late, after the good one's answer.
    await page.route((url) => url.pathname === "/check_password", async (route) => {
      if (JSON.parse(route.request().postData()).password.includes("🙂")) {
        await new Promise((resolve) => setTimeout(resolve, 1500));
      }
      await route.continue().catch(() => {});
    });
    await page.fill("#password", "chiave🙂");
    await page.waitForRequest((r) => r.url().endsWith("/check_password"));
    await page.fill("#password", "chiave-buona");
    await settled(page);
    await page.waitForTimeout(2000);
    assert.equal(await page.isVisible("#password-rule"), false);

    // And a refusal already shown goes once the value is fixed.
    await page.unrouteAll();
    await typePassword(page, "ok👍🏽");
    assert.match(await page.textContent("#password-rule"), /«👍» \(U\+1F44D\), «🏽» \(U\+1F3FD\)/);
    await typePassword(page, "ok-bene");
    assert.equal(await page.isVisible("#password-rule"), false);
  });
});

test("when the check gets no answer, no rule is claimed and the upload goes", async () => {
  await withPage(async ({ page }) => {
    await page.route((url) => url.pathname === "/check_password", (route) => route.abort());
    const uploads = [];
    page.on("request", (r) => r.url().endsWith("/encrypt") && uploads.push(r.url()));
    await chooseFiles(page, [pdfFile("a.pdf", ["Pagina 1"])]);
    await typePassword(page, "chiave🙂");
    assert.equal(await page.isVisible("#password-rule"), false);
    await page.click("#protect-button");
    // The program refuses the upload itself and says why.
    await page.waitForResponse((r) => r.url().endsWith("/encrypt"));
    assert.notDeepEqual(uploads, []);
    await page.waitForFunction(() => /U\+1F642/.test(document.getElementById("file-list").textContent));
  });
});

test("«Genera» only makes passwords that the program takes", async () => {
  await withPage(async ({ page }) => {
    const generated = [];
    for (let i = 0; i < 25; i += 1) {
      await page.click("#generate-password");
      await settled(page);
      generated.push(await page.inputValue("#password"));
      assert.equal(await page.isVisible("#password-rule"), false, generated[i]);
    }
    assert.equal(new Set(generated).size, generated.length);
    const verdicts = await page.evaluate(async (list) => Promise.all(list.map(async (password) => {
      const reply = await fetch("/check_password", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ password }),
      });
      return (await reply.json()).status;
    })), generated);
    assert.deepEqual(verdicts, generated.map(() => "success"));
  });
});
