// The codice fiscale's shape and check character, on codes whose check
// character was worked out by hand from the odd and even tables.
import assert from "node:assert/strict";
import test from "node:test";
import { codiceFiscaleProblem, looksLikeCodiceFiscale } from "../../../static/js/codice-fiscale.js";

test("looksLikeCodiceFiscale takes the code's shape, omocodia letters included", () => {
  const cases = [
    ["RSSMRA80A01H501U", true],
    ["rssmra80a01h501u", true],
    ["RSSMRA80A01H50MM", true],
    ["RSSMRA80A01H5LMX", true],
    ["RSSMRALVALMHRLMU", true],
    ["RSSMRA80A01H501", false],
    ["RSSMRA80A01H501UX", false],
    [" RSSMRA80A01H501U", false],
    ["RSSMRA80Z01H501U", false],
    ["RSSMRA8XA01H501U", false],
    ["RSSMRA80A01H5010", false],
    ["12345678901", false],
    ["ROSSI", false],
  ];
  for (const [text, expected] of cases) {
    assert.equal(looksLikeCodiceFiscale(text), expected, text);
  }
});

test("codiceFiscaleProblem names the code and the check character it should have", () => {
  const cases = [
    ["RSSMRA80A01H501U", null],
    ["rssmra80a01h501u", null],
    ["MRTMTT25D09F205Z", null],
    ["VRDGPP13R10B293P", null],
    ["BNCLRA85M52F205I", null],
    ["RSSMRA80A01H50MM", null],
    ["RSSMRA80A01H5LMX", null],
    ["ROSSI", null],
    ["RSSMRA80A01H501X", "Il codice fiscale RSSMRA80A01H501X ha il carattere di controllo sbagliato (dovrebbe essere U): controllalo nell'elenco."],
    ["rssmra80a01h501x", "Il codice fiscale rssmra80a01h501x ha il carattere di controllo sbagliato (dovrebbe essere U): controllalo nell'elenco."],
    ["BNCLRA85M52F205E", "Il codice fiscale BNCLRA85M52F205E ha il carattere di controllo sbagliato (dovrebbe essere I): controllalo nell'elenco."],
    ["RSSMRA80A01H50MU", "Il codice fiscale RSSMRA80A01H50MU ha il carattere di controllo sbagliato (dovrebbe essere M): controllalo nell'elenco."],
  ];
  for (const [text, expected] of cases) {
    assert.equal(codiceFiscaleProblem(text), expected, text);
  }
});
