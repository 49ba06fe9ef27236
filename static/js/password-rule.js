// The rule an opening password must pass before the program takes it, as
// the page applies it while the user types: PDF readers derive the key from
// a password in different ways (some cut its UTF-8 at 127 bytes, some first
// prepare it by SASLprep, some do neither), and only a password that every
// way leaves alone opens everywhere. The program decides; the page says why
// early. Pure functions.

export const PASSWORD_BYTES = 127;

// Characters that SASLprep removes (mapped to nothing) or turns into a plain
// space, and the control and format characters that it refuses. The names
// are the ones the hint can give the user.
const INVISIBLE = /[\u00AD\u034F\u1806\u180B-\u180D\u200B-\u200D\u2060\uFE00-\uFE0F\uFEFF]/u;
const SPECIAL_SPACE = /[\u00A0\u1680\u2000-\u200A\u202F\u205F\u3000]/u;
const CONTROL = /[\p{Cc}\p{Co}\p{Cs}\u06DD\u070F\u180E\u2028\u2029\u2061-\u2063\u206A-\u206F\u200E\u200F\u202A-\u202E\u0340\u0341\uFFF9-\uFFFD\u{1D173}-\u{1D17A}\u{E0001}\u{E0020}-\u{E007F}]/u;

// Letters of the scripts written right to left: SASLprep takes them only
// in a password that starts and ends with one and holds no letter written
// left to right.
const RIGHT_TO_LEFT = /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}]/u;
const LEFT_TO_RIGHT = /(?![\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}])\p{L}/u;

function mixesDirections(password) {
  if (!RIGHT_TO_LEFT.test(password)) {
    return false;
  }
  const chars = [...password];
  return LEFT_TO_RIGHT.test(password) || !RIGHT_TO_LEFT.test(chars[0]) || !RIGHT_TO_LEFT.test(chars[chars.length - 1]);
}

function utf8Length(text) {
  return new TextEncoder().encode(text).length;
}

function quoted(chars) {
  return [...new Set(chars)].map((c) => `«${c}»`).join(", ");
}

// null when the password can be used, else one Italian sentence that says
// what to change.
export function passwordRuleProblem(password) {
  const bytes = utf8Length(password);
  if (bytes > PASSWORD_BYTES) {
    return `La password è troppo lunga: può occupare al massimo ${PASSWORD_BYTES} byte, cioè ${PASSWORD_BYTES} lettere semplici o meno se accentate (ora ne occupa ${bytes}). Accorciala.`;
  }
  if (CONTROL.test(password)) {
    return "La password contiene caratteri di controllo o invisibili che i lettori PDF non accettano: scrivila di nuovo a mano.";
  }
  if (INVISIBLE.test(password)) {
    return "La password contiene un carattere invisibile (per esempio un trattino facoltativo o uno spazio di larghezza zero) che alcuni lettori PDF tolgono: scrivila di nuovo a mano.";
  }
  if (SPECIAL_SPACE.test(password)) {
    return "La password contiene uno spazio speciale (per esempio lo spazio unificatore) che alcuni lettori PDF trasformano in uno spazio normale: usa la barra spaziatrice.";
  }
  if (mixesDirections(password)) {
    return "La password mescola lettere scritte da destra a sinistra (come l'ebraico o l'arabo) con altre, o non inizia e non finisce con una di esse: alcuni lettori PDF non la accettano. Usa un solo verso di scrittura.";
  }
  if (password.normalize("NFKC") !== password) {
    const changed = [...password].filter((c) => c.normalize("NFKC") !== c);
    const which = changed.length > 0
      ? `caratteri che alcuni lettori PDF trasformano (${quoted(changed)}): scrivili come lettere normali`
      : "una lettera con l'accento scritto a parte, che alcuni lettori PDF uniscono: scrivi direttamente la lettera accentata";
    return `La password contiene ${which}.`;
  }
  return null;
}
