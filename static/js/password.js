// The opening password's helpers: a strong random password from Web Crypto,
// show/hide, and copying it to the clipboard. The password only ever lives
// in its own input; nothing here writes it anywhere else.

import { passwordRuleProblem } from "./password-rule.js";

// No look-alike characters (0/O, 1/l/I), so a password read aloud or copied
// by hand survives; 20 of these 64 characters give 120 bits. All are plain
// ASCII, which every PDF reader takes as it is.
const ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789-_.!?#+";
const LENGTH = 20;

function randomPassword() {
  const chars = [];
  const bytes = new Uint8Array(1);
  while (chars.length < LENGTH) {
    crypto.getRandomValues(bytes);
    // Rejection sampling keeps every character equally likely.
    if (bytes[0] < 256 - (256 % ALPHABET.length)) {
      chars.push(ALPHABET[bytes[0] % ALPHABET.length]);
    }
  }
  return chars.join("");
}

// A random password that the program's rule accepts.
export function generatePassword() {
  for (;;) {
    const password = randomPassword();
    if (passwordRuleProblem(password) === null) {
      return password;
    }
  }
}

// Wires a "Mostra"/"Nascondi" button to the password input it controls,
// which it turns into a text input while shown. The label says what a press
// does; `onChange(visible)` follows every change.
export function setupVisibilityToggle(button, input, onChange = () => {}) {
  const set = (visible) => {
    input.type = visible ? "text" : "password";
    button.textContent = visible ? "Nascondi" : "Mostra";
    onChange(visible);
  };
  button.addEventListener("click", () => set(input.type === "password"));
  return set;
}

export async function copyToClipboard(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (_) {
    return false;
  }
}
