// The texts of a personalised send: the attachment's name by the program's
// rule, the placeholders, and the record as Excel reads it in Italy.

import assert from "node:assert/strict";
import { test } from "node:test";
import { fillPlaceholders, protectedName, reportCsv } from "../../../static/js/personal-texts.js";

test("the attachment's name follows the program's naming rule", () => {
  const cases = [
    ["cedolino.pdf", "cedolino_protetto.pdf"],
    ["Cedolino.PDF", "Cedolino_protetto.pdf"],
    ["cedolino.marzo.pdf", "cedolino.marzo_protetto.pdf"],
    ["cedolino", "cedolino_protetto.pdf"],
    [".pdf", ".pdf_protetto.pdf"],
    ["..bozza.pdf", "..bozza_protetto.pdf"],
    ["C:\\Dati\\cedolino.pdf", "cedolino_protetto.pdf"],
    ["cartella/sotto\\cedolino.pdf", "cedolino_protetto.pdf"],
  ];
  for (const [name, expected] of cases) {
    assert.equal(protectedName(name), expected, name);
  }
});

test("{nome} and {file} are filled everywhere; {password} is left to the program", () => {
  assert.equal(fillPlaceholders("Gentile {nome}, ecco {file}. {nome}: {password}", { nome: "Nicolò", file: "a_protetto.pdf" }),
    "Gentile Nicolò, ecco a_protetto.pdf. Nicolò: {password}");
  assert.equal(fillPlaceholders("Nessun segnaposto", { nome: "x", file: "y" }), "Nessun segnaposto");
});

test("the record: a BOM, ';' between fields, quotes where a field holds one, CR LF", () => {
  const csv = reportCsv([["a;b.pdf", "Perché \"io\"", "x@esempio.it", "Inviato", "02/01/2027, 10:00:00", "<1@esempio.it>"]]);
  assert.equal(csv, "\uFEFFFile;Nome;Indirizzo;Esito;Ora;Message-ID\r\n\"a;b.pdf\";\"Perché \"\"io\"\"\";x@esempio.it;Inviato;02/01/2027, 10:00:00;<1@esempio.it>\r\n");
});
