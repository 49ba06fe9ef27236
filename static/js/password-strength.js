// How hard the opening password is to guess, told in words from its length
// and the kinds of character in it.

const KINDS = [/\p{Ll}/u, /\p{Lu}/u, /\p{Nd}/u, /[^\p{Ll}\p{Lu}\p{Nd}]/u];

// The hint shown under the field; empty for an empty password.
export function strengthHint(password) {
  const length = [...password].length;
  if (length === 0) {
    return "";
  }
  const kinds = KINDS.filter((k) => k.test(password)).length;
  const counted = `${length} ${length === 1 ? "carattere" : "caratteri"}, ${kinds} ${kinds === 1 ? "tipo" : "tipi"} su 4`;
  if ((length >= 12 && kinds >= 3) || length >= 16) {
    return `Robustezza: buona (${counted}).`;
  }
  const advice = "per una password robusta usa almeno 12 caratteri con minuscole, maiuscole, cifre e simboli, oppure «Genera».";
  if (length >= 8 && kinds >= 2) {
    return `Robustezza: media (${counted}): ${advice}`;
  }
  return `Robustezza: debole (${counted}): ${advice}`;
}
