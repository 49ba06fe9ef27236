// Whom the PDF e-mail reached, as the page words it, against a real SMTP
// server that refuses every address beginning with "refuse" ("refuse_some")
// and a Cc in the settings: when the server refuses the recipient and takes
// the Cc, the page says that only the Cc has the PDF and that the password
// e-mail never left, and «Scarica comunque» says it again.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { test } = require("node:test");
const { chooseFiles, entry, fillPassword, pdfFile, protect } = require("../support/actions.js");
const { SmtpServer } = require("../support/smtp.js");
const { withPage } = require("../support/session.js");

// recipient typed, whether the password e-mail is on, the entry's headline,
// its offers, the envelopes the server took
const CASES = [
  {
    recipient: "refuse@esempio.it",
    passwordEmail: true,
    headline: "Il PDF è andato solo in copia a copia@esempio.it: il destinatario refuse@esempio.it è stato rifiutato dal server; l'e-mail con la password non è partita. Correggi l'indirizzo del destinatario, poi premi «Invia di nuovo» (anche la copia riceverà di nuovo il PDF).",
    offers: ["Scarica comunque", "Invia di nuovo"],
    envelopes: [["copia@esempio.it"]],
    afterDownload: "Il PDF è andato solo in copia, la password no.",
  },
  {
    recipient: "Mario Rossi <mario@esempio.it>, refuse@esempio.it",
    passwordEmail: true,
    headline: "Pronto: nota_protetto.pdf. Inviato a Mario Rossi <mario@esempio.it>; rifiutato dal server: refuse@esempio.it.",
    envelopes: [["mario@esempio.it", "copia@esempio.it"], ["mario@esempio.it"]],
  },
  {
    recipient: "refuse@esempio.it",
    passwordEmail: false,
    headline: "Pronto: nota_protetto.pdf. Inviato solo in copia a copia@esempio.it; rifiutato dal server: refuse@esempio.it.",
    envelopes: [["copia@esempio.it"]],
  },
];

for (const c of CASES) {
  test(`recipient «${c.recipient}», password e-mail ${c.passwordEmail ? "on" : "off"}: the page names who got the PDF`, async () => {
    const smtp = await SmtpServer.start("refuse_some");
    try {
      await withPage(async ({ page }) => {
        await chooseFiles(page, [pdfFile("nota.pdf", ["Pagina 1"])]);
        await fillPassword(page, "Segreto-PDF-42");
        await page.check("#send-email");
        await page.fill("#recipient", c.recipient);
        await protect(page);
        const item = entry(page, 0);
        assert.equal((await item.locator(".file-result").textContent()).trim().replace(/\s+Scarica$/, ""), c.headline);
        assert.deepEqual((await smtp.mails()).map((m) => m.rcpt_tos), c.envelopes);
        if (!c.offers) {
          return;
        }
        assert.deepEqual(await item.locator(".file-actions button").allTextContents(), c.offers);
        const downloading = page.waitForEvent("download");
        await item.getByRole("button", { name: /Scarica comunque/ }).click();
        await downloading;
        await page.waitForFunction(() => document.querySelector("#file-list .file-item").dataset.state === "done");
        assert.match(await item.locator(".file-result").textContent(), new RegExp(c.afterDownload.replace(/\./g, "\\.")));
        // Nothing was sent again.
        assert.equal((await smtp.mails()).length, c.envelopes.length);
      }, {
        prepare: (program) => {
          program.env.SSL_CERT_FILE = smtp.info.ca;
          fs.writeFileSync(program.path("settings.json"), JSON.stringify(smtp.account({ cc_email: "copia@esempio.it", send_password_email: c.passwordEmail })));
        },
      });
    } finally {
      await smtp.stop();
    }
  });
}
