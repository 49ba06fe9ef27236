// "Invio personalizzato" in the page against the real program: every
// problem of the preview shows in Italian on its line and holds the send
// back until that line is left out; and a run through a real SMTP server
// (tests/mail/mail_server.py) that refuses for now once, that refuses one
// address for good, or that is called off halfway and pressed again, ends
// with each person mailed once at most, nobody twice.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { describe, test } = require("node:test");
const { saveDownload, tempDir } = require("../support/actions.js");
const { screenshot } = require("../support/browser.js");
const { makePdf } = require("../support/pdf.js");
const { chooseColumns, choosePdfs, codiceFiscale, openPersonal, pasteList, readCsv, readyToSend, send, tableLines } = require("../support/personal.js");
const { SmtpServer } = require("../support/smtp.js");
const { withPage } = require("../support/session.js");

const HEADER = ["Nome", "Codice fiscale", "E-mail", "Password"];

// People of the list, each with a codice fiscale whose check character is
// right, and the file that names it.
async function person(name, first15, address, password = `Apri-${first15.slice(0, 6)}-42`) {
  const cf = await codiceFiscale(first15);
  return { name, cf, address, password, file: `cedolino_${cf}.pdf` };
}

async function base() {
  return [
    await person("Mario Rossi", "RSSMRA80A01H501", "mario.rossi@esempio.it"),
    await person("Anna Bianchi", "BNCNNA82B42F205", "anna.bianchi@esempio.it"),
    await person("Luca Verdi", "VRDLCU85C03L219", "luca.verdi@esempio.it"),
  ];
}

const rowOf = (p) => [p.name, p.cf, p.address, p.password];
const pdfOf = (name) => ({ name, mimeType: "application/pdf", buffer: makePdf(["Pagina 1"]) });

// What the program answers for an address or a password, as the page is
// to show it.
async function programSays(page, route, body) {
  return page.evaluate(async ([r, b]) => {
    const reply = await fetch(r, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(b) });
    return (await reply.json()).message;
  }, [route, body]);
}

// Each case: what goes wrong (people and files changed from the base), the
// lines that show a problem (by their file, or "—" for none), the problem's
// text, the line whose «Escludi» lets the rest go, and how many then go.
const CASES = [
  {
    name: "a file that matches no row",
    change: async (people) => ({ people, files: [...people.map((p) => p.file), `cedolino_${await codiceFiscale("NRIPLA70D04A944")}.pdf`] }),
    flagged: (files) => [files[3]],
    problem: async () => /non corrisponde a nessuna riga dell'elenco/,
    exclude: (files) => files[3],
    then: 3,
  },
  {
    name: "a file that matches two rows",
    change: async (people) => {
      const shared = `cedolino_${people[1].cf}_${people[2].cf}.pdf`;
      return { people, files: [people[0].file, shared] };
    },
    flagged: (files) => [files[1], files[1]],
    problem: async () => /corrisponde a più righe \(Anna Bianchi, Luca Verdi\)/,
    exclude: () => "Luca Verdi",
    then: 2,
  },
  {
    name: "a key in two rows",
    change: async (people) => ({
      people: [...people, { ...people[0], name: "Marco Rossi", address: "marco.rossi@esempio.it" }],
      files: people.map((p) => p.file),
    }),
    flagged: (files) => [files[0], files[0]],
    problem: async (people) => new RegExp(`La chiave «${people[0].cf}» compare in più righe \\(Mario Rossi, Marco Rossi\\)`),
    exclude: () => "Marco Rossi",
    then: 3,
  },
  {
    name: "an address that the program refuses",
    change: async (people) => ({ people: people.map((p, i) => (i === 1 ? { ...p, address: "anna@@esempio.it" } : p)), files: people.map((p) => p.file) }),
    flagged: (files) => [files[1]],
    problem: async (_, page) => await programSays(page, "/check_address", { address: "anna@@esempio.it" }),
    exclude: () => "Anna Bianchi",
    then: 2,
  },
  {
    name: "a password that the program refuses",
    change: async (people) => ({ people: people.map((p, i) => (i === 2 ? { ...p, password: "Segreto🔑42" } : p)), files: people.map((p) => p.file) }),
    flagged: (files) => [files[2]],
    problem: async (_, page) => `Password: ${await programSays(page, "/check_password", { password: "Segreto🔑42" })}`,
    exclude: () => "Luca Verdi",
    then: 2,
  },
  {
    name: "a codice fiscale with a wrong check character",
    change: async (people) => {
      const right = people[1].cf;
      const wrong = right.slice(0, 15) + (right[15] === "A" ? "B" : "A");
      const changed = people.map((p, i) => (i === 1 ? { ...p, cf: wrong, file: `cedolino_${wrong}.pdf` } : p));
      return { people: changed, files: changed.map((p) => p.file) };
    },
    flagged: (files) => [files[1]],
    problem: async (people) => new RegExp(`ha il carattere di controllo sbagliato \\(dovrebbe essere ${people[1].cf[15]}\\)`),
    exclude: () => "Anna Bianchi",
    then: 2,
  },
  {
    name: "a row without a file",
    change: async (people) => ({
      people: [...people, await person("Paolo Neri", "NREPLA75E05D612", "paolo.neri@esempio.it")],
      files: people.map((p) => p.file),
    }),
    flagged: () => ["—"],
    problem: async () => /Per Paolo Neri non c'è nessun file/,
    exclude: () => "Paolo Neri",
    then: 3,
  },
];

describe("the preview of a personalised send", () => {
  test("each problem shows on its line in Italian and holds the send back until the line is left out", async () => {
    await withPage(async ({ page }) => {
      await openPersonal(page);
      for (const c of CASES) {
        const people = await base();
        const { people: listed, files } = await c.change(people);
        await page.fill("#people-paste", "");
        await pasteList(page, [HEADER, ...listed.map(rowOf)]);
        await choosePdfs(page, files.map(pdfOf));
        await page.waitForFunction(() => !document.querySelector("#personal-check").classList.contains("status-busy"));
        const problem = await c.problem(people, page);
        const lines = await tableLines(page);
        const flagged = lines.filter((l) => l.state === "problem");
        assert.deepEqual(flagged.map((l) => l.file), c.flagged(files), `${c.name}: ${JSON.stringify(lines)}`);
        for (const line of flagged) {
          if (problem instanceof RegExp) {
            assert.match(line.text, problem, c.name);
          } else {
            assert.ok(line.text.includes(problem), `${c.name}: «${line.text}» lacks «${problem}»`);
          }
        }
        assert.equal(await page.isDisabled("#personal-send"), true, `${c.name}: sending is allowed`);
        assert.match(await page.textContent("#personal-check"), /^(Una riga ha|\d+ righe hanno) un problema/, c.name);
        if (c === CASES[0]) {
          await screenshot(page, "personal-problem");
        }

        await page.getByRole("checkbox", { name: `Escludi ${c.exclude(files)}` }).check();
        assert.equal(await readyToSend(page), c.then, c.name);
        assert.deepEqual((await tableLines(page)).map((l) => l.state).sort(),
          [...Array(c.then).fill("todo"), ...Array(lines.length - c.then).fill("excluded")].sort(), c.name);
        // The next case starts from no exclusion.
        await page.getByRole("checkbox", { name: `Escludi ${c.exclude(files)}` }).uncheck();
      }
    });
  });
});

// A run through the aiosmtpd server in `mode`: `people` pasted, passwords
// from the list, no password e-mail; fn gets the page and the server.
async function withRun(mode, people, fn) {
  const smtp = await SmtpServer.start(mode);
  try {
    await withPage(async ({ page }) => {
      await openPersonal(page);
      await pasteList(page, [HEADER, ...people.map(rowOf)]);
      await chooseColumns(page, { email: "2", password: "3", find: "key:1", name: "0" });
      await choosePdfs(page, people.map((p) => pdfOf(p.file)));
      assert.equal(await readyToSend(page), people.length);
      await fn(page, smtp);
    }, {
      prepare: (program) => {
        program.env.SSL_CERT_FILE = smtp.info.ca;
        fs.writeFileSync(program.path("settings.json"), JSON.stringify(smtp.account()));
      },
    });
  } finally {
    await smtp.stop();
  }
}

// How many e-mails each address received.
async function received(smtp) {
  const counts = {};
  for (const mail of await smtp.mails()) {
    for (const to of mail.rcpt_tos) {
      counts[to] = (counts[to] || 0) + 1;
    }
  }
  return counts;
}

const states = async (page) => (await tableLines(page)).map((l) => l.state);

describe("a personalised run through a real SMTP server", () => {
  test("a refusal for now pauses the run with a countdown, and the line goes once on the next try", { timeout: 120000 }, async () => {
    const people = [...await base(), await person("Paolo Neri", "NREPLA75E05D612", "paolo.neri@esempio.it")];
    await withRun("temporary_third", people, async (page, smtp) => {
      await page.click("#personal-send");
      await page.waitForFunction(() => /nuovo tentativo per Luca Verdi tra \d+ s/.test(document.querySelector("#personal-progress").textContent), null, { timeout: 30000 });
      assert.equal(await page.isVisible("#personal-progress"), true);
      assert.deepEqual(await states(page), ["sent", "sent", "waiting", "todo"]);
      await screenshot(page, "personal-waiting");
      await page.waitForSelector("#personal-status.status-success", { timeout: 60000 });
      assert.equal((await page.textContent("#personal-status")).trim(), "Fatto: 4 e-mail inviate su 4.");
      assert.deepEqual(await states(page), ["sent", "sent", "sent", "sent"]);
      assert.deepEqual(await received(smtp), Object.fromEntries(people.map((p) => [p.address, 1])));
    });
  });

  test("an address that the server refuses fails its line alone; the others go", { timeout: 120000 }, async () => {
    const people = await base();
    people[1].address = "refuse.anna@esempio.it";
    await withRun("refuse_some", people, async (page, smtp) => {
      assert.match(await send(page), /^Fatto: 2 e-mail inviate su 3; 1 non inviata \(il motivo è nella tabella\)\.$/);
      const lines = await tableLines(page);
      assert.deepEqual(lines.map((l) => l.state), ["sent", "failed", "sent"]);
      assert.match(lines[1].text, /^Non inviato: /);
      assert.deepEqual(await received(smtp), { [people[0].address]: 1, [people[2].address]: 1 });
    });
  });

  test("Annulla halfway stops after the line under way; a second press sends only the rest, nobody twice", { timeout: 180000 }, async () => {
    const people = [
      ...await base(),
      await person("Paolo Neri", "NREPLA75E05D612", "paolo.neri@esempio.it"),
      await person("Sara Gallo", "GLLSRA90H45F839", "sara.gallo@esempio.it"),
    ];
    const out = tempDir();
    // Each message answered 3 seconds after its end.
    await withRun("slow_data", people, async (page, smtp) => {
      await page.click("#personal-send");
      await page.waitForFunction(() => document.querySelectorAll("#personal-table tr[data-state]")[1].dataset.state === "sent", null, { timeout: 60000 });
      // The record can be had while the run goes on.
      const reporting = page.waitForEvent("download");
      await page.click("#personal-report");
      const report = readCsv(await saveDownload(await reporting, out));
      assert.deepEqual(report.slice(1).map((r) => r[3]), ["Inviato", "Inviato", "Invio in corso…", "Da inviare", "Da inviare"]);
      await page.click("#personal-cancel");
      await page.waitForSelector("#personal-status.status-info", { timeout: 60000 });
      assert.equal((await page.textContent("#personal-status")).trim(), "Interrotto: 3 e-mail inviate su 5; 2 da inviare: premi di nuovo «Invia».");
      assert.deepEqual(await states(page), ["sent", "sent", "sent", "todo", "todo"]);
      assert.equal(await readyToSend(page), 2);

      assert.equal(await send(page), "Fatto: 2 e-mail inviate su 2.");
      assert.deepEqual(await states(page), ["sent", "sent", "sent", "sent", "sent"]);
      assert.deepEqual(await received(smtp), Object.fromEntries(people.map((p) => [p.address, 1])));
      assert.equal(await page.isDisabled("#personal-send"), true, "a third press could send again");
    });
    fs.rmSync(out, { recursive: true, force: true });
  });
});
