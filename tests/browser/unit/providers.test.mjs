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
  ];
  assert.deepEqual(PROVIDERS.map((p) => [p.name, p.server, p.port]), expected);
  for (const [name, server, port] of expected) {
    assert.deepEqual([providerNamed(name).server, providerNamed(name).port], [server, port]);
  }
  assert.equal(providerNamed(OTHER), undefined);
  for (const p of PROVIDERS) {
    assert.ok(p.note.length > 0 && !p.note.includes("\n"), `${p.name}: the note is no one line`);
    assert.match(p.help, /^https:\/\//, `${p.name}: no page of its own`);
  }
});

test("a login address suggests the service it belongs to, and only that", () => {
  const cases = [
    ["mario.rossi@gmail.com", "Gmail"],
    [" Mario@GMAIL.com ", "Gmail"],
    ["m@hotmail.com", "Outlook.com/Hotmail"],
    ["m@outlook.com", "Outlook.com/Hotmail"],
    ["m@live.com", "Outlook.com/Hotmail"],
    ["paghe@ditta.it", undefined],
    ["m@gmail.com.example.it", undefined],
    ["gmail.com", undefined],
    ["", undefined],
  ];
  for (const [login, name] of cases) {
    const found = providerForAddress(login);
    assert.equal(found && found.name, name, login);
  }
});
