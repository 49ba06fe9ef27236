// The opening password's helpers: a strong random password from Web Crypto,
// show/hide, and copying it to the clipboard. The password only ever lives
// in its own input; nothing here writes it anywhere else.

import { isMasked, prepareSecret, setMasked } from "./secret-input.js";

// No look-alike characters (0/O, 1/l/I), so a password read aloud or copied
// by hand survives; 20 of these 64 characters give 120 bits.
const ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789-_.!?#+";
const LENGTH = 20;

export function generatePassword() {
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

// Wires a "Mostra"/"Nascondi" button to the secret input it controls. The
// label says what a press does; `onChange(visible)` follows every change.
export function setupVisibilityToggle(button, input, onChange = () => {}) {
  prepareSecret(input);
  const set = (visible) => {
    setMasked(input, !visible);
    button.textContent = visible ? "Nascondi" : "Mostra";
    onChange(visible);
  };
  button.addEventListener("click", () => set(isMasked(input)));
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
