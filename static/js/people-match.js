// Pairs each PDF of a personalised batch with its row of the list of
// people, and says in Italian what stands in the way of sending: a file
// for nobody, a person without a file or with several, two people sharing
// a key, one address with two passwords. Pure functions.
//
// A row finds its file either by a key (a code or a surname written in the
// file's name) or by a column holding the file's name. Whether an address
// or a password is acceptable is the program's to say, not this module's:
// the caller pushes those verdicts into `line.problems`, and sendable()
// and blocking() count whatever problems a line has by then.

import { codiceFiscaleProblem } from "./codice-fiscale.js";

// Case and accents do not tell names apart: "NICOLÒ" is "nicolo".
function fold(text) {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

function stem(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

const WORD = /[\p{L}\p{N}]/u;

// The key stands in the name as a whole: "rossi" is not in "rossini_marzo",
// nor a codice fiscale inside a longer code.
function containsKey(name, key) {
  for (let at = name.indexOf(key); at >= 0; at = name.indexOf(key, at + 1)) {
    const before = name[at - 1];
    const after = name[at + key.length];
    if ((before === undefined || !WORD.test(before)) && (after === undefined || !WORD.test(after))) {
      return true;
    }
  }
  return false;
}

// A file-name cell names its file with or without ".pdf", so "rossi" and
// "Rossi.pdf" are one name.
function withoutPdf(cell) {
  return cell.endsWith(".pdf") ? cell.slice(0, -4) : cell;
}

const quoted = (names) => names.map((n) => `«${n}»`).join(", ");

// rows: the data rows; columns: { email, password, key, filename, name },
// each a column index or null (password null: each person gets a generated
// one; filename, when not null, is used instead of key); files: [{ name }];
// excluded: the indices of rows left out, which get no problems and take
// no file from anyone else, their own file being neither sent nor reported.
// Returns { lines: [{ row, file, name, address, password, problems,
// excluded }], unmatchedFiles: [{ file, problem }] }, file being an index
// into files.
export function matchPeople({ rows, columns, files, excluded = [] }) {
  const byName = columns.filename !== null;
  const left = new Set(excluded);
  const cell = (row, column) => (column === null ? "" : (row[column] ?? "").trim());
  const keys = rows.map((row) => cell(row, byName ? columns.filename : columns.key));
  const folded = keys.map((k) => (byName ? withoutPdf(fold(k)) : fold(k)));
  const names = files.map((f) => fold(f.name));
  const fits = byName ? (j, k) => withoutPdf(names[j]) === k : (j, k) => containsKey(stem(names[j]), k);

  const lines = rows.map((row, i) => ({
    row: i,
    file: null,
    name: cell(row, columns.name),
    address: cell(row, columns.email),
    password: columns.password === null ? null : row[columns.password] ?? "",
    problems: [],
    excluded: left.has(i),
  }));
  const live = lines.filter((l) => !l.excluded).map((l) => l.row);
  const who = (i) => lines[i].name || lines[i].address || keys[i] || `la riga ${i + 1}`;
  const whom = (group) => group.map(who).join(", ");

  const filesOf = folded.map((k) => (k === "" ? [] : files.map((_, j) => j).filter((j) => fits(j, k))));
  const rowsOf = files.map((_, j) => live.filter((i) => filesOf[i].includes(j)));
  filesOf.forEach((found, i) => {
    lines[i].file = found.length === 1 ? found[0] : null;
  });

  const groups = (value) => {
    const by = new Map();
    for (const i of live) {
      const v = value(i);
      if (v !== "") {
        by.set(v, [...(by.get(v) || []), i]);
      }
    }
    return by;
  };
  const sameKey = groups((i) => folded[i]);
  const sameAddress = groups((i) => lines[i].address.toLowerCase());

  for (const i of live) {
    const line = lines[i];
    const say = (text) => line.problems.push(text);
    const key = keys[i];
    if (key === "") {
      say(byName
        ? `Per ${who(i)} manca il nome del file: scrivilo nell'elenco oppure escludi la riga.`
        : `Per ${who(i)} manca la chiave con cui cercare il file: scrivila nell'elenco oppure escludi la riga.`);
    } else {
      const code = byName ? null : codiceFiscaleProblem(key);
      if (code) {
        say(code);
      }
      const twins = sameKey.get(folded[i]);
      if (twins.length > 1) {
        say(byName
          ? `Il file «${key}» è indicato in più righe (${whom(twins)}): a ogni persona va un file suo; correggi l'elenco oppure escludi le righe in più.`
          : `La chiave «${key}» compare in più righe (${whom(twins)}): ogni persona ha bisogno di una chiave sua; correggi l'elenco oppure escludi le righe in più.`);
      }
      const found = filesOf[i];
      if (found.length === 0) {
        say(byName
          ? `Per ${who(i)} non c'è nessun file: nessun file si chiama «${key}»; aggiungi il file, correggi il nome nell'elenco oppure escludi la riga.`
          : `Per ${who(i)} non c'è nessun file: nessun nome di file contiene «${key}» come parola a sé; aggiungi il file oppure escludi la riga.`);
      } else if (found.length > 1) {
        say(`Per ${who(i)} ci sono più file (${quoted(found.map((j) => files[j].name))}): a ogni persona ne va uno solo; togli o rinomina quelli in più, oppure escludi la riga.`);
      }
      // Rows sharing a file because they share the key are told so above.
      for (const j of found) {
        const sharing = rowsOf[j];
        if (sharing.some((r) => folded[r] !== folded[i])) {
          say(`Il file «${files[j].name}» corrisponde a più righe (${whom(sharing)}): rinominalo o correggi le chiavi perché corrisponda a una persona sola, oppure escludi le righe in più.`);
        }
      }
    }
    if (line.address === "") {
      say(`Per ${who(i)} manca l'indirizzo e-mail: scrivilo nell'elenco oppure escludi la riga.`);
    }
    if (line.password !== null) {
      if (line.password.trim() === "") {
        say(`Per ${who(i)} manca la password: scrivila nell'elenco, scegli di generare una password per ognuno oppure escludi la riga.`);
      } else {
        const group = sameAddress.get(line.address.toLowerCase()) || [];
        const passwords = new Set(group.map((r) => lines[r].password).filter((p) => p.trim() !== ""));
        if (passwords.size > 1) {
          say(`L'indirizzo ${line.address} compare in più righe con password diverse (${whom(group)}): usa la stessa password in quelle righe, correggi l'indirizzo oppure escludi le righe in più.`);
        }
      }
    }
  }

  const taken = new Set(filesOf.flat());
  const unmatchedFiles = files.flatMap((f, j) => (taken.has(j) ? [] : [{
    file: j,
    problem: byName
      ? `Il file «${f.name}» non corrisponde a nessuna riga dell'elenco: scrivi il suo nome nella colonna dei file, oppure escludilo.`
      : `Il file «${f.name}» non corrisponde a nessuna riga dell'elenco: controlla che il suo nome contenga la chiave di una persona, oppure escludilo.`,
  }]));
  return { lines, unmatchedFiles };
}

// The lines ready to go: with their one file, no problem, not left out.
export function sendable(result) {
  return result.lines.filter((l) => l.file !== null && !l.excluded && l.problems.length === 0);
}

// How many problems still hold the batch back. Every problem does until it
// is resolved or its line, or its unmatched file, is flagged `excluded`.
export function blocking(result) {
  const lines = result.lines.filter((l) => !l.excluded).reduce((n, l) => n + l.problems.length, 0);
  return lines + result.unmatchedFiles.filter((u) => !u.excluded).length;
}
