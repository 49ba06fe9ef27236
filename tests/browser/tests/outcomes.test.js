// Every outcome of a protect request in its own words, with only the offers
// that can help. The program's replies that name a step and a reason, the
// recipients a mail server refused and its size limit are given to the page
// in the shape the program sends them; the mail server's own texts are held
// against the page's sentences in one table.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { describe, test } = require("node:test");
const { chooseFiles, entry, fillPassword, pdfFile, protect, tempDir } = require("../support/actions.js");
const { screenshot } = require("../support/browser.js");
const { makePdf } = require("../support/pdf.js");
const { withPage } = require("../support/session.js");

const PASSWORD = "Segreto-PDF-42";
const ACCOUNT = JSON.stringify({ smtp_server: "smtp.esempio.it", smtp_port: 587 });

function failure(message, step, reason) {
  return { status: 500, json: { status: "error", message, ...(step ? { step } : {}), ...(reason ? { reason } : {}) } };
}

// Each row: the reply, the headline expected, which offers the entry has.
const OUTCOMES = [
  {
    label: "an upload that needs a password",
    reply: failure("Il PDF è già protetto da una password di apertura: invalid password", "protect", "encrypted_upload"),
    headline: /^Il PDF è già protetto da una password di apertura: aprilo con la sua password/,
    offers: [],
  },
  { label: "a damaged PDF", reply: failure("upload: not a PDF file", "protect"), headline: /^Il file PDF è danneggiato o non leggibile\.$/, offers: [] },
  { label: "no memory", reply: failure("Memoria insufficiente per elaborare questo file.", "protect", "memory"), headline: /memoria sufficiente/, offers: ["Riprova"] },
  { label: "busy", reply: failure("Il programma è occupato: riprova tra poco.", "protect", "busy"), headline: /attendi che finiscano/, offers: ["Riprova"] },
  {
    label: "a failed save",
    reply: failure("Permission denied: /cartella/x_protetto.pdf", "save"),
    headline: /^Salvataggio nella cartella non riuscito\. Non è possibile scrivere/,
    offers: ["Scarica comunque", "Riprova"],
  },
  {
    label: "a refused login",
    reply: failure("Login denied (535 5.7.8 Error: authentication failed)", "mail"),
    headline: /^Invio per e-mail non riuscito\. Il file protetto è già salvato nella cartella\. Il server SMTP ha rifiutato l'accesso/,
    offers: ["Scarica comunque", "Riprova"],
  },
  {
    label: "a message too large",
    reply: failure("Il messaggio (30,2 MB) supera il limite del server di posta (10,0 MB).", "mail", "message_too_large"),
    headline: /^Invio per e-mail non riuscito\..*troppo grande per il server di posta/,
    offers: ["Scarica comunque"],
  },
  {
    label: "the password e-mail failed after the PDF e-mail",
    reply: failure("Failed sending data to the peer (451 4.3.0 Error: queue file write error)", "password_mail"),
    headline: /^Il PDF è stato inviato per e-mail, ma l'e-mail con la password no\..*«Riprova» invierebbe di nuovo anche l'e-mail con il PDF/,
    offers: ["Copia", "Scarica comunque", "Riprova"],
    password: true,
  },
  {
    label: "a refused password (a check)",
    reply: { status: 200, json: { status: "error", message: "La password contiene caratteri che alcuni lettori PDF trasformano." } },
    headline: /^La password contiene caratteri che alcuni lettori PDF trasformano\.$/,
    offers: ["Riprova"],
  },
];

async function fillMailForm(page, folder) {
  await fillPassword(page, PASSWORD);
  await page.check("#save-local");
  await page.fill("#dest-folder", folder);
  await page.check("#send-email");
  await page.fill("#recipient", "cliente@esempio.it, altro@esempio.it");
}

describe("outcomes", () => {
  test("each failure: its sentence, the program's text below, and only the offers that help", async () => {
    const folder = tempDir();
    await withPage(async ({ page }) => {
      // Each file gets its row's reply, on every try.
      await page.route((url) => url.pathname === "/encrypt", (route) => {
        const body = route.request().postDataBuffer().toString("latin1");
        const row = OUTCOMES.findIndex((_, i) => body.includes(`filename="f${i}.pdf"`));
        return route.fulfill(OUTCOMES[row].reply);
      });
      await fillMailForm(page, folder);
      for (const [i, c] of OUTCOMES.entries()) {
        await chooseFiles(page, [pdfFile(`f${i}.pdf`, ["Pagina 1"])]);
        await protect(page);
        const item = entry(page, i);
        assert.equal(await item.getAttribute("data-state"), "error", c.label);
        assert.match((await item.locator(".file-result").textContent()).trim(), c.headline, c.label);
        const detail = c.reply.status === 500 ? c.reply.json.message : "";
        assert.equal((await item.locator(".file-detail").textContent()).trim(), detail, c.label);
        const offers = await item.locator(".file-actions button").allTextContents();
        assert.deepEqual(offers, c.offers, c.label);
        assert.equal(await item.locator(".file-password code").count(), c.password ? 1 : 0, c.label);
        if (c.password) {
          assert.equal(await item.locator(".file-password code").textContent(), PASSWORD);
        }
      }
      await screenshot(page, "12-outcomes");
      // A press of «Proteggi» tries again only the files that can come out
      // otherwise this time.
      const sent = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && sent.push(r.url()));
      await protect(page);
      assert.equal(sent.length, OUTCOMES.filter((c) => c.offers.includes("Riprova")).length);
    }, { prepare: (program) => fs.writeFileSync(program.path("settings.json"), ACCOUNT) });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test("«Scarica comunque» after the password e-mail failed says what went out", async () => {
    const folder = tempDir();
    await withPage(async ({ page }) => {
      let first = true;
      await page.route((url) => url.pathname === "/encrypt", (route) => {
        if (first) {
          first = false;
          return route.fulfill(failure("Failed sending data to the peer (451 4.3.0 Error)", "password_mail"));
        }
        return route.continue();
      });
      await fillMailForm(page, folder);
      await chooseFiles(page, [pdfFile("lettera.pdf", ["Pagina 1"])]);
      await protect(page);
      const downloading = page.waitForEvent("download");
      await entry(page, 0).getByRole("button", { name: /Scarica comunque/ }).click();
      await downloading;
      await page.waitForFunction(() => document.querySelector("#file-list .file-item").dataset.state === "done");
      assert.match(await entry(page, 0).locator(".file-result").textContent(),
        /Scaricato; già salvato nella cartella, il PDF è stato inviato per e-mail, la password no\./);
    }, { prepare: (program) => fs.writeFileSync(program.path("settings.json"), ACCOUNT) });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test("recipients refused while others were accepted are named; the server's size limit is kept", async () => {
    const folder = tempDir();
    await withPage(async ({ page }) => {
      await page.route((url) => url.pathname === "/encrypt", (route) => route.fulfill({
        status: 200,
        headers: {
          "Content-Type": "application/pdf",
          "Content-Disposition": "attachment; filename=\"nota_protetto.pdf\"; filename*=UTF-8''nota_protetto.pdf",
          "X-Mail-Refused": encodeURIComponent("altro@esempio.it,copia@esempiò.it"),
          "X-Mail-Size-Limit": "1000000",
        },
        body: makePdf(["Pagina 1"]),
      }));
      await fillMailForm(page, folder);
      await chooseFiles(page, [pdfFile("nota.pdf", ["Pagina 1"])]);
      await protect(page);
      assert.match(await entry(page, 0).locator(".file-result").textContent(),
        /Inviato a cliente@esempio\.it; rifiutato dal server: altro@esempio\.it, copia@esempiò\.it\./);

      // A file whose e-mail would pass the announced 1,000,000 bytes is
      // warned about before its upload.
      const uploads = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && uploads.push(r.url()));
      await chooseFiles(page, [pdfFile("grande.pdf", ["Pagina 1"], 800000)]);
      await page.click("#protect-button");
      await page.waitForSelector("#protect-status.status-error");
      assert.match(await page.textContent("#protect-status"), /supera il limite di 976,6 KB indicato dal server di posta: «grande\.pdf»/);
      assert.deepEqual(uploads, []);
      await page.click("#protect-status >> text=Proteggi comunque");
      await page.waitForSelector("#protect-status.status-success");
      assert.equal(uploads.length, 1);
    }, { prepare: (program) => fs.writeFileSync(program.path("settings.json"), ACCOUNT) });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test("the size limit that a connection test heard is the one a send is held against", async () => {
    const folder = tempDir();
    await withPage(async ({ page }) => {
      await page.route((url) => url.pathname === "/test_smtp", (route) => route.fulfill({
        json: { status: "success", message: "Connessione SMTP riuscita.", size_limit: 500000 },
      }));
      const uploads = [];
      page.on("request", (r) => r.url().endsWith("/encrypt") && uploads.push(r.url()));
      await page.click("#settings-panel summary");
      await page.click("#test-smtp");
      await page.waitForSelector("#settings-status.status-success");
      await fillMailForm(page, folder);
      await chooseFiles(page, [pdfFile("medio.pdf", ["Pagina 1"], 400000)]);
      await page.click("#protect-button");
      await page.waitForSelector("#protect-status.status-error");
      assert.match(await page.textContent("#protect-status"), /supera il limite di 488,3 KB indicato dal server di posta: «medio\.pdf» \(39\d,\d KB\)/);
      assert.deepEqual(uploads, []);
    }, { prepare: (program) => fs.writeFileSync(program.path("settings.json"), ACCOUNT) });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test("with no limit heard, a file above 20 MB by e-mail is warned about; none without e-mail", async () => {
    const folder = tempDir();
    const big = `${folder}/grande.pdf`;
    fs.writeFileSync(big, makePdf(["Pagina 1"], 16 * 1024 * 1024));
    await withPage(async ({ page }) => {
      const uploads = [];
      await page.route((url) => url.pathname === "/encrypt", (route) => {
        uploads.push(route.request().url());
        return route.fulfill(failure("Connessione non riuscita.", "mail"));
      });
      await fillMailForm(page, folder);
      await page.setInputFiles("#pdf-input", big);
      await page.waitForSelector("#file-list .file-item");
      await page.click("#protect-button");
      await page.waitForSelector("#protect-status.status-error");
      assert.match(await page.textContent("#protect-status"), /20 MB, il limite di molti servizi di posta: «grande\.pdf»/);
      assert.deepEqual(uploads, []);
      await page.uncheck("#send-email");
      await protect(page);
      assert.equal(uploads.length, 1);
    }, { prepare: (program) => fs.writeFileSync(program.path("settings.json"), ACCOUNT) });
    fs.rmSync(folder, { recursive: true, force: true });
  });
});

// The texts that the program passes on from the mail server and the TLS
// layer, and the sentence the page puts above each.
const GUIDANCE = [
  ["Login denied (535 5.7.8 Error: authentication failed: authentication failure)", /rifiutato l'accesso: controlla utente e password/],
  ["Failed sending data to the peer (552 5.3.4 Message size exceeds fixed limit)", /troppo grande per il server di posta/],
  ["RCPT failed: 550 (550 5.1.1 <nessuno@esempio.it>: Recipient address rejected: User unknown in local recipient table)", /non conosce uno dei destinatari/],
  ["Failed sending data to the peer (554 5.7.1 Service unavailable; Client host blocked using zen.spamhaus.org)", /rifiutato il messaggio per le sue regole/],
  ["Weird server reply (421 4.7.0 smtp.esempio.it Error: too many connections)", /non è disponibile in questo momento: riprova tra qualche minuto/],
  ["SSL certificate problem: unable to get local issuer certificate", /non è firmato da un'autorità riconosciuta/],
  ["SSL certificate problem: self-signed certificate", /non è firmato da un'autorità riconosciuta/],
  ["SSL certificate problem: certificate has expired", /è scaduto/],
  ["SSL: no alternative certificate subject name matches target host name 'smtp.esempio.it'", /non vale per il nome indicato/],
  ["SSL: certificate subject name 'altro.it' does not match target host name 'smtp.esempio.it'", /non vale per il nome indicato/],
  ["Could not resolve host: smtp.esempio.it", /nome del server SMTP non esiste/],
  ["Connection timed out after 30001 milliseconds", /non ha risposto in tempo/],
  ["Failed to connect to smtp.esempio.it port 587 after 3 ms: Couldn't connect to server", /non risponde: controlla il nome del server e la porta/],
  ["Il server SMTP non offre l'autenticazione (AUTH).", /rifiutato l'accesso/],
  ["Server SMTP non impostato.", null],
];

test("each mail server reply gets its sentence", async () => {
  await withPage(async ({ page }) => {
    const got = await page.evaluate(async (texts) => {
      const { mailGuidance } = await import("/static/js/failure.js");
      return texts.map((t) => mailGuidance(t));
    }, GUIDANCE.map(([text]) => text));
    for (const [i, [text, sentence]] of GUIDANCE.entries()) {
      if (sentence === null) {
        assert.equal(got[i], null, text);
      } else {
        assert.match(got[i] || "", sentence, text);
      }
    }
  });
});
