// Recognises an Italian codice fiscale and checks its 16th character, so
// that a key copied wrong into the list of people is caught before a file
// goes to the wrong person or to nobody. Pure functions.
//
// The check character is the sum of the first 15 characters' values modulo
// 26, written as a letter (0 = A). A character at an even position (2nd,
// 4th, …) is worth its place in the alphabet (A = 0) or its digit; one at
// an odd position is worth ODD[its place], a digit counting as the letter
// at its place (0 as A, 9 as J).

const ODD = [1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23];

// Surname and name letters, two year digits, the month letter, two day
// digits, the place's letter and three digits, the check letter. A code
// given to the second of two people who would share one has digits
// replaced by LMNPQRSTUV (0 to 9), the "omocodia" letters.
const DIGIT = "[0-9LMNPQRSTUV]";
const PATTERN = new RegExp(`^[A-Z]{6}${DIGIT}{2}[ABCDEHLMPRST]${DIGIT}{2}[A-Z]${DIGIT}{3}[A-Z]$`, "i");

export function looksLikeCodiceFiscale(text) {
  return PATTERN.test(text);
}

function checkCharacter(code) {
  let sum = 0;
  for (let i = 0; i < 15; i += 1) {
    const c = code[i];
    const place = /[0-9]/.test(c) ? Number(c) : c.charCodeAt(0) - 65;
    // i counts from 0, so an even i is an odd position.
    sum += i % 2 === 0 ? ODD[place] : place;
  }
  return String.fromCharCode(65 + (sum % 26));
}

// null unless `text` looks like a codice fiscale whose check character is
// not the one its first 15 characters give.
export function codiceFiscaleProblem(text) {
  if (!looksLikeCodiceFiscale(text)) {
    return null;
  }
  const expected = checkCharacter(text.toUpperCase());
  if (text[15].toUpperCase() === expected) {
    return null;
  }
  return `Il codice fiscale ${text} ha il carattere di controllo sbagliato (dovrebbe essere ${expected}): controllalo nell'elenco.`;
}
