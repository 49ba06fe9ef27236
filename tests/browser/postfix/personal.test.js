// "Invio personalizzato" through a real mail server, end to end: a list of
// 30 people as an Italian Excel gives it (a ";" CSV in Windows-1252, a CSV
// UTF-8 with its BOM, an .xlsx workbook), 30 PDFs found by the codice
// fiscale or the surname in their names, then Postfix, with Dovecot's
// login, delivering into one Maildir per person. Each person must get their
// own file and nobody else's, opening with their own password only; a
// generated password must come in the password e-mail; the texts are
// filled in for each person; the record lists every line with the
// Message-ID that arrived; the press downloads one ZIP.
//
// Postfix must start as root and listens on fixed ports: run through
// tests/support/root_network.sh (ctest browser_postfix). Without root, or
// without postfix and dovecot, the test skips.

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { describe, test } = require("node:test");
const { saveDownload, tempDir, unzip } = require("../support/actions.js");
const { screenshot } = require("../support/browser.js");
const { makePdf, pageTexts, refusedWithoutPassword } = require("../support/pdf.js");
const {
  chooseColumns, chooseList, choosePdfs, codiceFiscale, csvUtf8, csvWindows1252, openPersonal,
  readCsv, readyToSend, send, tableLines, writeTexts, xlsx,
} = require("../support/personal.js");
const { PostfixServer } = require("../support/postfix.js");
const { withPage } = require("../support/session.js");

const installed = (name) => spawnSync("sh", ["-c", `command -v ${name}`]).status === 0;
const SKIP = process.getuid?.() !== 0 ? "Postfix must start as root (run through tests/support/root_network.sh)"
  : !installed("postfix") || !installed("dovecot") ? "postfix and dovecot are not installed" : false;

// Surnames that are words inside one another (ROSSI, ROSSINI), accents that
// Windows-1252 and UTF-8 write differently, an apostrophe.
const NAMES = [
  ["Mario", "Rossi"], ["Luca", "Rossini"], ["Nicolò", "Perché"], ["Anna", "D'Angelo"], ["Giulia", "Bianchi"],
  ["Francesco", "Romano"], ["Chiara", "Colombo"], ["Alessandro", "Ricci"], ["Sofia", "Marino"], ["Lorenzo", "Greco"],
  ["Martina", "Bruno"], ["Matteo", "Gallo"], ["Federica", "Conti"], ["Andrea", "Costa"], ["Elena", "Giordano"],
  ["Davide", "Mancini"], ["Sara", "Rizzo"], ["Simone", "Lombardi"], ["Valentina", "Moretti"], ["Gabriele", "Barbieri"],
  ["Alessia", "Fontana"], ["Riccardo", "Santoro"], ["Beatrice", "Mariani"], ["Tommaso", "Rinaldi"], ["Noemi", "Caruso"],
  ["Emanuele", "Ferrara"], ["Ilaria", "Galli"], ["Pietro", "Martini"], ["Aurora", "Leone"], ["Ludovica", "Gentile"],
];

const plain = (text) => text.normalize("NFD").replace(/\p{M}/gu, "").toUpperCase().replace(/[^A-Z]/g, "");
const threeLetters = (word) => {
  const letters = plain(word);
  return `${letters.replace(/[AEIOU]/g, "")}${letters.replace(/[^AEIOU]/g, "")}XXX`.slice(0, 3);
};

// Each person: names, a codice fiscale with its right check character, a
// mailbox, a password of the list's own, the file with the pay slip.
async function people() {
  const all = [];
  for (const [i, [first, last]] of NAMES.entries()) {
    const day = String(i + 1).padStart(2, "0");
    const cf = await codiceFiscale(`${threeLetters(last)}${threeLetters(first)}${60 + i}${"ABCDEHLMPRST"[i % 12]}${day}H501`);
    const local = `${plain(first)}.${plain(last)}`.toLowerCase();
    all.push({ first, last, full: `${first} ${last}`, cf, local, password: `Chiave-${i + 1}-è€!`, text: `Pagina 1 - ${local}` });
  }
  // A key inside another code: Bianchi's file names a reference that holds
  // Rossi's codice fiscale, which is not Rossi's as a whole word.
  const rossi = all[0].cf;
  for (const person of all) {
    const reference = person.last === "Bianchi" ? `_rif-X${rossi}9` : "";
    person.file = `cedolino_2024-05_${person.last.toUpperCase()}_${person.cf}${reference}.pdf`;
    person.attachment = person.file.replace(/\.pdf$/, "_protetto.pdf");
  }
  return all;
}

const SUBJECT = "Cedolino di {nome}: {file}";
const BODY = "Gentile {nome},\nin allegato il cedolino {file}.";
const PASSWORD_SUBJECT = "Password per {file}";
const PASSWORD_BODY = "Gentile {nome}, la password di {file} è: {password}";
const filled = (text, person) => text.replaceAll("{nome}", person.full).replaceAll("{file}", person.attachment);

// Each form of the list: its file, the columns chosen on the page (by
// index), where the passwords come from and whether the password e-mail
// goes to those who know theirs.
const FORMS = [
  {
    name: "a ';' CSV in Windows-1252, files found by codice fiscale, the codice fiscale as password",
    file: (all) => ({
      name: "dipendenti.csv",
      buffer: csvWindows1252([["Cognome e nome", "Note", "Cognome", "Codice fiscale", "E-mail"],
        ...all.map((p, i) => [p.full, i % 3 === 0 ? "Premio 100 €; saldo a giugno" : "", p.last, p.cf, p.address])]),
    }),
    columns: { email: "4", password: "3", find: "key:3", name: "0" },
    password: (p) => p.cf,
    sendKnown: false,
  },
  {
    name: "a CSV UTF-8 with its BOM, files found by surname, generated passwords",
    file: (all) => ({
      name: "dipendenti-utf8.csv",
      buffer: csvUtf8([["Cognome e nome", "Cognome", "Codice fiscale", "E-mail"], ...all.map((p) => [p.full, p.last, p.cf, p.address])]),
    }),
    columns: { email: "3", password: "genera", find: "key:1", name: "0" },
    password: null,
    sendKnown: false,
  },
  {
    name: "an .xlsx workbook, files found by codice fiscale, the list's passwords, sent by e-mail too",
    file: async (all) => ({
      name: "dipendenti.xlsx",
      buffer: await xlsx([["Cognome e nome", "Cognome", "Codice fiscale", "E-mail", "Password"], ...all.map((p) => [p.full, p.last, p.cf, p.address, p.password])]),
    }),
    columns: { email: "3", password: "4", find: "key:2", name: "0" },
    password: (p) => p.password,
    sendKnown: true,
  },
];

describe("personalised send through Postfix", { skip: SKIP }, () => {
  for (const [index, form] of FORMS.entries()) {
    test(form.name, { timeout: 600000 }, async () => {
      const all = await people();
      const server = await PostfixServer.start(all.map((p) => p.local));
      const out = tempDir();
      for (const p of all) {
        p.address = server.address(p.local);
      }
      try {
        await withPage(async ({ page }) => {
          const downloads = [];
          page.on("download", (d) => downloads.push(d));
          await openPersonal(page);
          const list = await form.file(all);
          await chooseList(page, list.name, list.buffer);
          assert.match(await page.textContent("#people-status"), /^30 persone nell'elenco/);
          const preview = await page.textContent("#people-preview");
          assert.match(preview, /Nicolò Perché/);
          if (list.name === "dipendenti.csv") {
            assert.match(preview, /Premio 100 €; saldo a giugno/);
          }
          await chooseColumns(page, form.columns);
          await choosePdfs(page, all.map((p) => ({ name: p.file, mimeType: "application/pdf", buffer: makePdf([p.text]) })));
          await writeTexts(page, { subject: SUBJECT, body: BODY, passwordSubject: PASSWORD_SUBJECT, passwordBody: PASSWORD_BODY });
          if (form.sendKnown) {
            await page.check("#personal-send-known");
          }
          assert.equal(await readyToSend(page), 30);
          const expected = all.map((p) => ({ file: p.file, name: p.full, address: p.address, password: form.password ? "dall'elenco" : "generata", state: "todo" }));
          assert.deepEqual((await tableLines(page)).map(({ text, ...line }) => line), expected);
          assert.ok((await page.textContent("#personal-example")).includes(`Oggetto: ${filled(SUBJECT, all[0])}`), "the example is not the first line's");
          await screenshot(page, `personal-postfix-ready-${index + 1}`);

          assert.equal(await send(page, 300000), "Fatto: 30 e-mail inviate su 30.");
          assert.deepEqual((await tableLines(page)).map((l) => l.state), all.map(() => "sent"));
          await page.waitForTimeout(1000);
          assert.deepEqual(downloads.map((d) => d.suggestedFilename()), ["PDF_protetti.zip"], "the press downloaded more or less than one ZIP");
          const zipped = unzip(await saveDownload(downloads[0], out));
          assert.deepEqual(Object.keys(zipped).sort(), all.map((p) => p.attachment).sort());

          const reporting = page.waitForEvent("download");
          await page.click("#personal-report");
          const report = readCsv(await saveDownload(await reporting, out));
          assert.deepEqual(report[0], ["File", "Nome", "Indirizzo", "Esito", "Ora", "Message-ID"]);

          const boxes = await server.mails();
          const passwords = new Map();
          for (const p of all) {
            const mails = boxes[p.local];
            const [pdfMail, ...rest] = mails.filter((m) => m.attachments.length > 0);
            assert.equal(rest.length, 0, `${p.local} got more than one PDF`);
            assert.deepEqual(pdfMail.attachments.map((a) => a.filename), [p.attachment], `${p.local} got another's file`);
            assert.equal(pdfMail.subject, filled(SUBJECT, p));
            assert.equal(pdfMail.text.replace(/\r\n/g, "\n").trim(), filled(BODY, p));
            assert.deepEqual(pdfMail.attachments[0].data, zipped[p.attachment], "the ZIP holds another copy than the mail");
            const passwordMails = mails.filter((m) => m.attachments.length === 0);
            assert.equal(mails.length, form.sendKnown || !form.password ? 2 : 1, `${p.local}: ${mails.length} e-mails`);
            let password = form.password?.(p);
            if (passwordMails.length > 0) {
              assert.equal(passwordMails[0].subject, filled(PASSWORD_SUBJECT, p));
              const told = new RegExp(`^Gentile ${p.full}, la password di ${p.attachment.replace(/[.()]/g, "\\$&")} è: (\\S+)$`).exec(passwordMails[0].text.trim());
              assert.ok(told, `the password e-mail of ${p.local} reads: ${passwordMails[0].text}`);
              if (password) {
                assert.equal(told[1], password);
              }
              password = told[1];
            }
            passwords.set(p.local, password);
            const file = path.join(out, `${p.local}.pdf`);
            fs.writeFileSync(file, pdfMail.attachments[0].data);
            assert.ok(refusedWithoutPassword(file), `${p.local}'s file opens without a password`);
            assert.deepEqual(pageTexts(file, password), [p.text]);
            const row = report.find((r) => r[0] === p.file);
            assert.deepEqual([row[1], row[2], row[3], row[5]], [p.full, p.address, "Inviato", pdfMail.message_id]);
            assert.match(row[4], /\d/);
          }
          assert.equal(report.length, 31);
          assert.equal(new Set(passwords.values()).size, 30, "two people share a password");
          // No other line's password opens anyone's file.
          for (const p of all) {
            const file = path.join(out, `${p.local}.pdf`);
            for (const [other, password] of passwords) {
              if (other !== p.local) {
                assert.throws(() => pageTexts(file, password), /could not open/, `${other}'s password opens ${p.local}'s file`);
              }
            }
          }
        }, {
          prepare: (program) => {
            program.env.SSL_CERT_FILE = server.info.ca;
            fs.writeFileSync(program.path("settings.json"), JSON.stringify(server.account()));
          },
        });
      } finally {
        await server.stop();
        fs.rmSync(out, { recursive: true, force: true });
      }
    });
  }
});
