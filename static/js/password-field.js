// The opening password's controls: show/hide, the confirmation field (there
// while the password is hidden), the strength hint, the note on the 127-byte
// limit, "Genera" and "Copia". Messages go next to the field; the password
// itself never leaves its inputs.

import { clearFieldError, clearOnEdit, showFieldError } from "./field-error.js";
import { PDF_PASSWORD_BYTES, strengthHint, utf8Length } from "./password-strength.js";
import { copyToClipboard, generatePassword, setupVisibilityToggle } from "./password.js";
import { prepareSecret, setMasked } from "./secret-input.js";
import { showStatus } from "./status.js";

const byId = (id) => document.getElementById(id);

let confirmNeeded = () => false;

export function setupPasswordField() {
  const input = byId("password");
  const confirm = byId("password-confirm");
  const confirmField = byId("password-confirm-field");
  const status = byId("password-status");
  const strength = byId("password-strength");
  const long = byId("password-long");

  prepareSecret(confirm);
  const setVisible = setupVisibilityToggle(byId("toggle-password"), input, (visible) => {
    confirmField.hidden = visible;
    setMasked(confirm, !visible);
    if (visible) {
      clearFieldError(confirm);
    }
  });
  confirmNeeded = () => !confirmField.hidden;
  clearOnEdit(input, confirm);

  const describe = () => {
    strength.textContent = strengthHint(input.value);
    long.hidden = utf8Length(input.value) <= PDF_PASSWORD_BYTES;
  };
  input.addEventListener("input", describe);

  byId("generate-password").addEventListener("click", () => {
    input.value = generatePassword();
    confirm.value = input.value;
    clearFieldError(input);
    describe();
    // Shown, so that the user can note it down before using it.
    setVisible(true);
    input.focus();
    showStatus(status, "info", "Password generata: annotala o copiala prima di proteggere i file.");
  });

  byId("copy-password").addEventListener("click", async () => {
    if (input.value === "") {
      showFieldError(input, "Scrivi o genera prima una password.");
      return;
    }
    const copied = await copyToClipboard(input.value);
    showStatus(status, copied ? "success" : "error",
      copied ? "Password copiata negli appunti." : "Il browser non ha permesso la copia: selezionala e copiala a mano.");
  });
}

// The first problem with the password as typed, as { field, message }, or
// null when it can be used.
export function passwordProblem() {
  const input = byId("password");
  const confirm = byId("password-confirm");
  if (input.value === "") {
    return { field: input, message: "La password è obbligatoria." };
  }
  if (confirmNeeded() && confirm.value !== input.value) {
    return { field: confirm, message: "Le due password non coincidono: scrivila di nuovo qui, oppure premi «Mostra» per controllarla." };
  }
  return null;
}
