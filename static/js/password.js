// The opening password's helpers: a strong random password from Web Crypto,
// show/hide, and copying it to the clipboard. The password only ever lives
// in its own input; nothing here writes it anywhere else.

// No look-alike characters (0/O, 1/l/I), so a password read aloud or copied
// by hand survives; 20 of these 64 characters give 120 bits. All are plain
// printable ASCII, which every PDF reader takes as it is, so every password
// made of them passes the program's rule (20 bytes, nothing that SASLprep
// changes or does not know).
const ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789-_.!?#+";
const LENGTH = 20;

// A random password that the program's rule accepts.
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

// Wires a "Mostra"/"Nascondi" button to the password input it controls,
// which it turns into a text input while shown. The label says what a press
// does; its accessible name also says which password (the button's
// `data-what`, as in "Mostra la password SMTP"), since several such buttons
// stand on the page. `onChange(visible)` follows every change.
export function setupVisibilityToggle(button, input, onChange = () => {}) {
  const set = (visible) => {
    input.type = visible ? "text" : "password";
    button.textContent = visible ? "Nascondi" : "Mostra";
    button.setAttribute("aria-label", `${button.textContent} ${button.dataset.what}`);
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
