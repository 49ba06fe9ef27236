// Which PDF goes to which row of the list of people, and what the match
// says stands in the way of sending.
import assert from "node:assert/strict";
import test from "node:test";
import { blocking, matchPeople, sendable } from "../../../static/js/people-match.js";

// Rows are [key, address, password, name] unless a case says otherwise.
const BY_KEY = { key: 0, email: 1, password: 2, name: 3, filename: null };
const BY_FILENAME = { ...BY_KEY, key: null, filename: 0 };

const match = (rows, names, columns = BY_KEY, excluded) =>
  matchPeople({ rows, columns, files: names.map((name) => ({ name })), ...(excluded ? { excluded } : {}) });

test("a key matches a file name as a whole word, case and accents aside, the extension left out", () => {
  const cases = [
    ["ROSSI", "ROSSI_marzo.pdf", true],
    ["ROSSI", "ROSSINI_marzo.pdf", false],
    ["ROSSI", "marzo-rossi.pdf", true],
    ["rossi", "Busta paga ROSSI.pdf", true],
    [" ROSSI ", "ROSSI.pdf", true],
    ["RSSMRA80A01H501U", "cedolino_RSSMRA80A01H501U_2024.pdf", true],
    ["RSSMRA80A01H501U", "XRSSMRA80A01H501U.pdf", false],
    ["RSSMRA80A01H501U", "RSSMRA80A01H501U7.pdf", false],
    ["NICOLÒ", "nicolo.pdf", true],
    ["Nicolò", "NICOLO\u0300 marzo.pdf", true],
    ["NICOLÒ", "nicolosi.pdf", false],
    ["pdf", "rossi.pdf", false],
  ];
  for (const [key, name, matches] of cases) {
    const { lines, unmatchedFiles } = match([[key, "a@example.it", "x", ""]], [name]);
    assert.equal(lines[0].file, matches ? 0 : null, `${key} in ${name}`);
    assert.equal(unmatchedFiles.length, matches ? 0 : 1, `${key} in ${name}`);
  }
});

test("a file-name column matches the whole name, with or without .pdf, case and accents aside", () => {
  const cases = [
    ["Rossi marzo.pdf", "Rossi marzo.pdf", true],
    ["Rossi marzo", "Rossi marzo.pdf", true],
    ["ROSSI MARZO.PDF", "rossi marzo.pdf", true],
    ["rossi marzo", "Rossi marzo.PDF", true],
    ["Nicolò.pdf", "NICOLO.pdf", true],
    ["Rossi", "Rossi marzo.pdf", false],
  ];
  for (const [cell, name, matches] of cases) {
    const { lines } = match([[cell, "a@example.it", "x", ""]], [name], BY_FILENAME);
    assert.equal(lines[0].file, matches ? 0 : null, `${cell} = ${name}`);
  }
});

test("a line carries its row, file, name, address and password", () => {
  const { lines } = match([["ROSSI", " mario@example.it ", " segreta ", " Mario Rossi "]], ["ROSSI.pdf"]);
  assert.deepEqual(lines, [{
    row: 0, file: 0, name: "Mario Rossi", address: "mario@example.it", password: " segreta ", problems: [], excluded: false,
  }]);
  const generated = matchPeople({ rows: [["ROSSI", "mario@example.it"]], columns: { ...BY_KEY, password: null, name: null }, files: [{ name: "ROSSI.pdf" }] });
  assert.deepEqual(generated.lines[0], { row: 0, file: 0, name: "", address: "mario@example.it", password: null, problems: [], excluded: false });
});

test("each problem of the match is one sentence on the line or file it concerns", () => {
  const cases = [
    {
      title: "two rows, one file",
      rows: [["ROSSI", "m@example.it", "x", "Mario Rossi"], ["MARIO", "b@example.it", "y", "Mario Bianchi"]],
      files: ["ROSSI_MARIO.pdf"],
      files0: [0, 0],
      problems: [
        ["Il file «ROSSI_MARIO.pdf» corrisponde a più righe (Mario Rossi, Mario Bianchi): rinominalo o correggi le chiavi perché corrisponda a una persona sola, oppure escludi le righe in più."],
        ["Il file «ROSSI_MARIO.pdf» corrisponde a più righe (Mario Rossi, Mario Bianchi): rinominalo o correggi le chiavi perché corrisponda a una persona sola, oppure escludi le righe in più."],
      ],
      unmatched: [],
    },
    {
      title: "one row, two files",
      rows: [["ROSSI", "m@example.it", "x", "Mario Rossi"]],
      files: ["ROSSI_gennaio.pdf", "ROSSI_febbraio.pdf"],
      files0: [null],
      problems: [["Per Mario Rossi ci sono più file («ROSSI_gennaio.pdf», «ROSSI_febbraio.pdf»): a ogni persona ne va uno solo; togli o rinomina quelli in più, oppure escludi la riga."]],
      unmatched: [],
    },
    {
      title: "the same key twice",
      rows: [["ROSSI", "m@example.it", "x", "Mario Rossi"], ["rossi", "l@example.it", "y", "Luca Rossi"]],
      files: ["ROSSI.pdf"],
      files0: [0, 0],
      problems: [
        ["La chiave «ROSSI» compare in più righe (Mario Rossi, Luca Rossi): ogni persona ha bisogno di una chiave sua; correggi l'elenco oppure escludi le righe in più."],
        ["La chiave «rossi» compare in più righe (Mario Rossi, Luca Rossi): ogni persona ha bisogno di una chiave sua; correggi l'elenco oppure escludi le righe in più."],
      ],
      unmatched: [],
    },
    {
      title: "the same file name twice",
      columns: BY_FILENAME,
      rows: [["Rossi.pdf", "m@example.it", "x", "Mario Rossi"], ["rossi", "l@example.it", "y", "Luca Rossi"]],
      files: ["Rossi.pdf"],
      files0: [0, 0],
      problems: [
        ["Il file «Rossi.pdf» è indicato in più righe (Mario Rossi, Luca Rossi): a ogni persona va un file suo; correggi l'elenco oppure escludi le righe in più."],
        ["Il file «rossi» è indicato in più righe (Mario Rossi, Luca Rossi): a ogni persona va un file suo; correggi l'elenco oppure escludi le righe in più."],
      ],
      unmatched: [],
    },
    {
      title: "one address, two passwords",
      rows: [["ROSSI", "m@example.it", "uno", "Mario Rossi"], ["BIANCHI", "M@Example.it", "due", "Mario Bianchi"]],
      files: ["ROSSI.pdf", "BIANCHI.pdf"],
      files0: [0, 1],
      problems: [
        ["L'indirizzo m@example.it compare in più righe con password diverse (Mario Rossi, Mario Bianchi): usa la stessa password in quelle righe, correggi l'indirizzo oppure escludi le righe in più."],
        ["L'indirizzo M@Example.it compare in più righe con password diverse (Mario Rossi, Mario Bianchi): usa la stessa password in quelle righe, correggi l'indirizzo oppure escludi le righe in più."],
      ],
      unmatched: [],
    },
    {
      title: "one address, one password",
      rows: [["ROSSI", "m@example.it", "uno", "Mario Rossi"], ["BIANCHI", "m@example.it", "uno", "Mario Bianchi"]],
      files: ["ROSSI.pdf", "BIANCHI.pdf"],
      files0: [0, 1],
      problems: [[], []],
      unmatched: [],
    },
    {
      title: "a codice fiscale with a wrong check character",
      rows: [["RSSMRA80A01H501X", "m@example.it", "x", "Mario Rossi"]],
      files: ["cedolino_RSSMRA80A01H501X.pdf"],
      files0: [0],
      problems: [["Il codice fiscale RSSMRA80A01H501X ha il carattere di controllo sbagliato (dovrebbe essere U): controllalo nell'elenco."]],
      unmatched: [],
    },
    {
      title: "a codice fiscale with omocodia letters",
      rows: [["RSSMRA80A01H50MM", "m@example.it", "x", "Mario Rossi"]],
      files: ["cedolino_RSSMRA80A01H50MM.pdf"],
      files0: [0],
      problems: [[]],
      unmatched: [],
    },
    {
      title: "a file for nobody, a row without a file",
      rows: [["ROSSI", "m@example.it", "x", "Mario Rossi"]],
      files: ["BIANCHI.pdf"],
      files0: [null],
      problems: [["Per Mario Rossi non c'è nessun file: nessun nome di file contiene «ROSSI» come parola a sé; aggiungi il file oppure escludi la riga."]],
      unmatched: [{ file: 0, problem: "Il file «BIANCHI.pdf» non corrisponde a nessuna riga dell'elenco: controlla che il suo nome contenga la chiave di una persona, oppure escludilo." }],
    },
    {
      title: "no file of that name",
      columns: BY_FILENAME,
      rows: [["Rossi marzo", "m@example.it", "x", "Mario Rossi"]],
      files: ["Rossi aprile.pdf"],
      files0: [null],
      problems: [["Per Mario Rossi non c'è nessun file: nessun file si chiama «Rossi marzo»; aggiungi il file, correggi il nome nell'elenco oppure escludi la riga."]],
      unmatched: [{ file: 0, problem: "Il file «Rossi aprile.pdf» non corrisponde a nessuna riga dell'elenco: scrivi il suo nome nella colonna dei file, oppure escludilo." }],
    },
    {
      title: "empty cells, each row named by what it has",
      rows: [["", "m@example.it", "x", ""], ["ROSSI", "", "", ""], ["BIANCHI", " ", "   ", "Anna Bianchi"]],
      files: ["ROSSI.pdf", "BIANCHI.pdf"],
      files0: [null, 0, 1],
      problems: [
        ["Per m@example.it manca la chiave con cui cercare il file: scrivila nell'elenco oppure escludi la riga."],
        ["Per ROSSI manca l'indirizzo e-mail: scrivilo nell'elenco oppure escludi la riga.", "Per ROSSI manca la password: scrivila nell'elenco, scegli di generare una password per ognuno oppure escludi la riga."],
        ["Per Anna Bianchi manca l'indirizzo e-mail: scrivilo nell'elenco oppure escludi la riga.", "Per Anna Bianchi manca la password: scrivila nell'elenco, scegli di generare una password per ognuno oppure escludi la riga."],
      ],
      unmatched: [],
    },
    {
      title: "a row with nothing to name it by",
      columns: BY_FILENAME,
      rows: [["", "", "x", ""]],
      files: [],
      files0: [null],
      problems: [["Per la riga 1 manca il nome del file: scrivilo nell'elenco oppure escludi la riga.", "Per la riga 1 manca l'indirizzo e-mail: scrivilo nell'elenco oppure escludi la riga."]],
      unmatched: [],
    },
  ];
  for (const c of cases) {
    const result = match(c.rows, c.files, c.columns);
    assert.deepEqual(result.lines.map((l) => l.file), c.files0, c.title);
    assert.deepEqual(result.lines.map((l) => l.problems), c.problems, c.title);
    assert.deepEqual(result.unmatchedFiles, c.unmatched, c.title);
  }
});

test("an excluded row has no problems, takes no file from others and leaves its own file unreported", () => {
  const rows = [["ROSSI", "m@example.it", "x", "Mario Rossi"], ["ROSSI", "l@example.it", "y", "Luca Rossi"], ["BIANCHI", "", "z", "Anna Bianchi"]];
  const result = match(rows, ["ROSSI.pdf", "BIANCHI.pdf"], BY_KEY, [1, 2]);
  assert.deepEqual(result.lines.map((l) => [l.file, l.excluded, l.problems]), [[0, false, []], [0, true, []], [1, true, []]]);
  assert.deepEqual(result.unmatchedFiles, []);
  assert.deepEqual(sendable(result).map((l) => l.row), [0]);
  assert.equal(blocking(result), 0);
});

test("sendable and blocking count the problems the caller adds and honour its exclusions", () => {
  const rows = [["ROSSI", "m@example.it", "x", "Mario Rossi"], ["VERDI", "v@example.it", "x", "Ugo Verdi"], ["NERI", "n@example.it", "x", "Ada Neri"]];
  const result = match(rows, ["ROSSI.pdf", "VERDI.pdf", "BIANCHI.pdf"]);
  assert.deepEqual(sendable(result).map((l) => l.row), [0, 1]);
  assert.equal(blocking(result), 2);

  result.lines[1].problems.push("Password: troppo corta.");
  assert.deepEqual(sendable(result).map((l) => l.row), [0]);
  assert.equal(blocking(result), 3);

  result.lines[1].excluded = true;
  result.lines[2].excluded = true;
  result.unmatchedFiles[0].excluded = true;
  assert.deepEqual(sendable(result).map((l) => l.row), [0]);
  assert.equal(blocking(result), 0);
});
