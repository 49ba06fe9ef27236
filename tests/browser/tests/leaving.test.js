// Leaving the page and coming back: a reload or a closed tab during uploads
// asks first; "Annulla" calls off an upload and a connection test, and once
// the program has a file it waits for its reply and tells what was done; the
// options come back after a reload, the password never.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { describe, test } = require("node:test");
const { chooseFiles, entry, fillPassword, pdfFile, protect, tempDir } = require("../support/actions.js");
const { SmtpServer } = require("../support/smtp.js");
const { URL_BASE, withPage } = require("../support/session.js");

const PASSWORD = "Segreto-PDF-42";

describe("leaving while busy", () => {
  test("closing the tab during an upload asks first; once idle it does not", async () => {
    await withPage(async ({ page, browser }) => {
      // An upload that the program does not answer yet.
      await page.route((url) => url.pathname === "/encrypt", () => {});
      await chooseFiles(page, [pdfFile("lento.pdf", ["Pagina 1"])]);
      await fillPassword(page, PASSWORD);
      await page.click("#protect-button");
      await page.waitForSelector("#cancel-protect:not([hidden])");
      const asked = new Promise((resolve) => page.once("dialog", async (dialog) => {
        resolve(dialog.type());
        await dialog.dismiss();
      }));
      await page.close({ runBeforeUnload: true });
      assert.equal(await asked, "beforeunload");
      assert.equal(page.isClosed(), false, "the tab closed although the user stayed");

      await page.click("#cancel-protect");
      await page.waitForSelector("#protect-status.status-info");
      let askedAgain = false;
      page.on("dialog", (dialog) => {
        askedAgain = true;
        dialog.accept();
      });
      const other = await browser.context.newPage();
      await page.close({ runBeforeUnload: true });
      await other.waitForTimeout(500);
      assert.equal(askedAgain, false, "an idle page asked before closing");
      browser.page = other;
    });
  });
});

describe("Annulla", () => {
  test("stops a large upload: the file shows as cancelled, the rest of the run stays to do, and Riprova sends it", async () => {
    const dir = tempDir();
    const big = path.join(dir, "grande.pdf");
    fs.writeFileSync(big, Buffer.concat([require("../support/pdf.js").makePdf(["Pagina 1"], 8 * 1024 * 1024)]));
    fs.writeFileSync(path.join(dir, "dopo.pdf"), require("../support/pdf.js").makePdf(["Pagina 1"]));
    await withPage(async ({ page }) => {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Network.enable");
      // 1 MB/s: the 8 MB upload takes seconds, time enough to call it off.
      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 1024 * 1024 });
      await page.setInputFiles("#pdf-input", [big, path.join(dir, "dopo.pdf")]);
      await page.waitForFunction(() => document.querySelectorAll("#file-list .file-item").length === 2);
      await fillPassword(page, PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", dir);
      await page.click("#protect-button");
      await page.waitForFunction(() => document.querySelector("#file-list .file-item").dataset.state === "uploading", null, { timeout: 30000 });
      assert.equal(await page.isVisible("#cancel-protect"), true);
      await page.click("#cancel-protect");
      await page.waitForSelector("#protect-status.status-info");
      assert.match(await page.textContent("#protect-status"), /^Annullato: 0 file protetti su 2/);
      assert.equal(await entry(page, 0).getAttribute("data-state"), "cancelled");
      assert.match(await entry(page, 0).locator(".file-result").textContent(), /^Annullato/);
      assert.equal(await entry(page, 1).getAttribute("data-state"), "pending");
      assert.equal(await page.isVisible("#cancel-protect"), false);
      assert.equal(fs.existsSync(path.join(dir, "grande_protetto.pdf")), false, "the cancelled file was saved");

      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await entry(page, 0).getByRole("button", { name: "Riprova grande.pdf" }).click();
      await page.waitForFunction(() => document.querySelector("#file-list .file-item").dataset.state === "done", null, { timeout: 60000 });
      assert.ok(fs.existsSync(path.join(dir, "grande_protetto.pdf")));
      assert.match(await protect(page), /il file è protetto/);
      assert.equal(await entry(page, 1).getAttribute("data-state"), "done");
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test("stops a connection test that waits on a silent server", async () => {
    const sockets = [];
    const silent = net.createServer((socket) => sockets.push(socket));
    await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
    try {
      await withPage(async ({ page }) => {
        await page.click("#settings-panel summary");
        await page.fill("#smtp_server", "127.0.0.1");
        await page.fill("#smtp_port", String(silent.address().port));
        assert.equal(await page.isVisible("#cancel-test"), false);
        await page.click("#test-smtp");
        await page.waitForSelector("#cancel-test:not([hidden])");
        await page.waitForFunction(() => document.querySelector("#settings-status").classList.contains("status-busy"));
        const started = Date.now();
        await page.click("#cancel-test");
        await page.waitForSelector("#settings-status.status-info");
        assert.ok(Date.now() - started < 5000, "the test went on after Annulla");
        assert.match(await page.textContent("#settings-status"), /^Verifica annullata/);
        assert.equal(await page.isDisabled("#test-smtp"), false);
        assert.equal(await page.isDisabled("#save-settings"), false);
        assert.equal(await page.isVisible("#cancel-test"), false);
      });
    } finally {
      sockets.forEach((s) => s.destroy());
      silent.close();
    }
  });
});

describe("remembered options", () => {
  test("folder, recipient and both switches come back after a reload and in a new tab; the password does not", async () => {
    const folder = tempDir();
    await withPage(async ({ page, browser }) => {
      await page.fill("#password", PASSWORD);
      await page.check("#save-local");
      await page.fill("#dest-folder", folder);
      await page.check("#send-email");
      await page.fill("#recipient", "cliente@esempio.it");
      const check = async (p) => {
        assert.equal(await p.isChecked("#save-local"), true);
        assert.equal(await p.inputValue("#dest-folder"), folder);
        assert.equal(await p.isChecked("#send-email"), true);
        assert.equal(await p.isVisible("#recipient"), true, "the switch is on but its fields are hidden");
        assert.equal(await p.inputValue("#recipient"), "cliente@esempio.it");
        assert.equal(await p.inputValue("#password"), "");
        const stored = await p.evaluate(() => JSON.stringify({ ...localStorage }));
        assert.equal(stored.includes(PASSWORD), false, "the password is in local storage");
      };
      await page.reload();
      await check(page);
      const other = await browser.context.newPage();
      await other.goto(`${URL_BASE}/`);
      await check(other);

      await page.uncheck("#send-email");
      await page.reload();
      assert.equal(await page.isChecked("#send-email"), false);
      assert.equal(await page.inputValue("#recipient"), "cliente@esempio.it");
    });
    fs.rmSync(folder, { recursive: true, force: true });
  });
});

// A mail server that answers each message 3 seconds after it has it all, so
// that "Annulla" can be pressed while the program saves and mails a file.
describe("Annulla once the program has the file", () => {
  const state = (page, i) => page.evaluate((n) => document.querySelectorAll("#file-list .file-item")[n].dataset.state, i);

  // Pressed as soon as the upload is complete, and while the e-mail is on
  // its way: the page waits, reports what the program did, and a second
  // «Proteggi» sends only the file that was never sent.
  for (const moment of [{ name: "right after the upload", waitMs: 0 }, { name: "while the e-mail is on its way", waitMs: 1500 }]) {
    test(`${moment.name}: the file is reported saved and mailed, as it was, and is never mailed twice`, { timeout: 120000 }, async () => {
      const smtp = await SmtpServer.start("slow_data");
      const folder = tempDir();
      try {
        await withPage(async ({ page }) => {
          await chooseFiles(page, [pdfFile("primo.pdf", ["Pagina 1"]), pdfFile("secondo.pdf", ["Pagina 1"])]);
          await fillPassword(page, PASSWORD);
          await page.check("#save-local");
          await page.fill("#dest-folder", folder);
          await page.check("#send-email");
          await page.fill("#recipient", "cliente@esempio.it");
          await page.click("#protect-button");
          await page.waitForFunction(() => document.querySelector("#file-list .file-item").dataset.state === "processing", null, { timeout: 30000 });
          await page.waitForTimeout(moment.waitMs);
          await page.click("#cancel-protect");
          assert.match(await page.textContent("#protect-progress"), /ha già ricevuto «primo\.pdf»: attendo la sua risposta/);
          await page.waitForSelector("#protect-status.status-info", { timeout: 30000 });
          assert.match(await page.textContent("#protect-status"), /^Annullato: 1 file protetto su 2\. 1 resta da proteggere\./);
          assert.equal(await state(page, 0), "done");
          assert.match(await entry(page, 0).locator(".file-result").textContent(), /^Pronto: primo_protetto\.pdf\. Salvato anche nella cartella\. Inviato per e-mail a cliente@esempio\.it\./);
          assert.equal(await state(page, 1), "pending");
          assert.deepEqual(fs.readdirSync(folder), ["primo_protetto.pdf"]);
          assert.equal((await smtp.mails()).length, 1);

          assert.match(await protect(page), /^Fatto: il file è protetto\./);
          assert.deepEqual(fs.readdirSync(folder).sort(), ["primo_protetto.pdf", "secondo_protetto.pdf"]);
          const attached = (await smtp.mails()).map((m) => /filename\*?=[^;\r\n]*?(primo|secondo)_protetto/.exec(m.data.toString("latin1"))[1]);
          assert.deepEqual(attached, ["primo", "secondo"], "a file was mailed twice, or not at all");
        }, {
          prepare: (program) => {
            program.env.SSL_CERT_FILE = smtp.info.ca;
            fs.writeFileSync(program.path("settings.json"), JSON.stringify(smtp.account()));
          },
        });
      } finally {
        await smtp.stop();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }

  test("a reply lost after the upload: the page says the file may have gone, offers only «Invia di nuovo», and «Proteggi» does not send it", { timeout: 120000 }, async () => {
    const smtp = await SmtpServer.start("slow_data");
    try {
      await withPage(async ({ page, program }) => {
        await chooseFiles(page, [pdfFile("contratto.pdf", ["Pagina 1"])]);
        await fillPassword(page, PASSWORD);
        await page.check("#send-email");
        await page.fill("#recipient", "cliente@esempio.it");
        await page.click("#protect-button");
        // The server has the message and waits to answer: the program ends.
        const deadline = Date.now() + 30000;
        while ((await smtp.mails()).length === 0) {
          assert.ok(Date.now() < deadline, "the message never reached the server");
          await page.waitForTimeout(100);
        }
        await program.stop();
        await page.waitForSelector("#protect-status.status-error", { timeout: 30000 });
        assert.match(await entry(page, 0).locator(".file-result").textContent(), /potrebbe averlo già salvato e inviato/);
        assert.equal(await entry(page, 0).getByRole("button", { name: "Riprova contratto.pdf" }).count(), 0);
        assert.equal(await entry(page, 0).getByRole("button", { name: "Invia di nuovo contratto.pdf" }).count(), 1);
        await page.click("#protect-button");
        await page.waitForSelector("#protect-report.status-info");
        assert.equal((await smtp.mails()).length, 1);
      }, {
        prepare: (program) => {
          program.env.SSL_CERT_FILE = smtp.info.ca;
          fs.writeFileSync(program.path("settings.json"), JSON.stringify(smtp.account()));
        },
      });
    } finally {
      await smtp.stop();
    }
  });
});
