// The page's table of mail services: each one's server and port as its own
// help page gives them (the page named beside each row), and the services
// that a login address suggests.

import assert from "node:assert/strict";
import { test } from "node:test";
import { OTHER, PROVIDERS, providerForAddress, providerNamed } from "../../../static/js/providers.js";

test("each service has the server and port of its own help page", () => {
  const expected = [
    // developers.google.com/workspace/gmail/imap/imap-smtp: 465, implicit SSL/TLS
    ["Gmail", "smtp.gmail.com", 465],
    // support.microsoft.com "POP, IMAP, and SMTP settings for Outlook.com": 587, STARTTLS
    ["Outlook.com/Hotmail", "smtp-mail.outlook.com", 587],
    // learn.microsoft.com "How to set up a multifunction device or application
    // to send email using Microsoft 365": 587, TLS/StartTLS enabled
    ["Microsoft 365", "smtp.office365.com", 587],
    // The Italian services' servers as their own pages name them
    // (guide.hosting.aruba.it "configurazione casella dominio": smtps.aruba.it;
    // guide.pec.it "configurare casella PEC": smtps.pec.aruba.it;
    // help.infocert.it: sendm.cert.legalmail.it; Register.it's SMTP service
    // conditions: authsmtp.<dominio>, whose shared name is
    // authsmtp.securemail.pro), with the port every public configuration of
    // them uses: 465, TLS from the first byte.
    ["Libero", "smtp.libero.it", 465],
    ["Virgilio", "out.virgilio.it", 465],
    ["Aruba", "smtps.aruba.it", 465],
    ["Aruba PEC", "smtps.pec.aruba.it", 465],
    ["Legalmail PEC", "sendm.cert.legalmail.it", 465],
    // postecert.poste.it/pec/configurazione.shtml
    ["Poste PEC", "mail.postecert.it", 465],
    ["Register.it", "authsmtp.securemail.pro", 465],
    // Mozilla's curated ISPDB (thunderbird/autoconfig ispdb/tiscali.it.xml,
    // documented by assistenza.tiscali.it/servizi/guida/posta-elettronica/):
    // smtp.tiscali.it, 465, SSL, the full address as user name
    ["Tiscali", "smtp.tiscali.it", 465],
    // support.apple.com/en-us/102525 "iCloud Mail server settings": 587, STARTTLS
    ["iCloud", "smtp.mail.me.com", 587],
    ["Yahoo", "smtp.mail.yahoo.com", 465],
  ];
  assert.deepEqual(PROVIDERS.map((p) => [p.name, p.server, p.port]), expected);
  for (const [name, server, port] of expected) {
    assert.deepEqual([providerNamed(name).server, providerNamed(name).port], [server, port]);
  }
  assert.equal(providerNamed(OTHER), undefined);
  for (const p of PROVIDERS) {
    assert.ok(p.note.length > 0 && !p.note.includes("\n"), `${p.name}: the note is no one line`);
    assert.ok(p.help === undefined || /^https:\/\//.test(p.help), `${p.name}: ${p.help}`);
  }
  // Where the account needs an app password or its administrator, the
  // service's page for it is one click away.
  for (const name of ["Gmail", "Outlook.com/Hotmail", "Microsoft 365", "iCloud"]) {
    assert.match(providerNamed(name).help, /^https:\/\//, `${name}: no page of its own`);
  }
});

test("a login address suggests the service it belongs to, and only that", () => {
  const cases = [
    ["mario.rossi@gmail.com", "Gmail"],
    [" Mario@GMAIL.com ", "Gmail"],
    ["m@hotmail.com", "Outlook.com/Hotmail"],
    ["m@outlook.com", "Outlook.com/Hotmail"],
    ["m@live.com", "Outlook.com/Hotmail"],
    ["mario.rossi@libero.it", "Libero"],
    ["ufficio@pec.it", "Aruba PEC"],
    ["studio@legalmail.it", "Legalmail PEC"],
    ["m@tiscali.it", "Tiscali"],
    ["m@icloud.com", "iCloud"],
    ["m@yahoo.it", "Yahoo"],
    ["paghe@ditta.it", undefined],
    ["paghe@pec.ditta.it", undefined],
    ["m@gmail.com.example.it", undefined],
    ["gmail.com", undefined],
    ["", undefined],
  ];
  for (const [login, name] of cases) {
    const found = providerForAddress(login);
    assert.equal(found && found.name, name, login);
  }
});
