// The opening password's controls: show/hide, the confirmation field (there
// while the password is hidden), the strength hint, the rule every PDF
// reader needs (told while typing), "Genera" and "Copia". Messages go next
// to the field; the password itself never leaves its inputs.
//
// Both inputs are real password inputs, so that assistive technology never
// reads the password aloud, marked as a new password with no user name
// beside them, so that the browser has no login to offer to store.

import { clearFieldError, clearOnEdit, showFieldError } from "./field-error.js";
import { passwordRuleProblem } from "./password-rule.js";
import { strengthHint } from "./password-strength.js";
import { copyToClipboard, generatePassword, setupVisibilityToggle } from "./password.js";
import { showStatus } from "./status.js";

const byId = (id) => document.getElementById(id);

let confirmNeeded = () => false;

export function setupPasswordField() {
  const input = byId("password");
  const confirm = byId("password-confirm");
  const confirmField = byId("password-confirm-field");
  const status = byId("password-status");
  const strength = byId("password-strength");
  const rule = byId("password-rule");

  const setVisible = setupVisibilityToggle(byId("toggle-password"), input, (visible) => {
    confirmField.hidden = visible;
    if (visible) {
      clearFieldError(confirm);
    }
  });
  confirmNeeded = () => !confirmField.hidden;
  clearOnEdit(input, confirm);

  const describe = () => {
    const problem = passwordRuleProblem(input.value);
    rule.textContent = problem || "";
    rule.hidden = problem === null;
    strength.textContent = problem ? "" : strengthHint(input.value);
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
  const problem = passwordRuleProblem(input.value);
  if (problem) {
    return { field: input, message: problem };
  }
  if (confirmNeeded() && confirm.value !== input.value) {
    return { field: confirm, message: "Le due password non coincidono: scrivila di nuovo qui, oppure premi «Mostra» per controllarla." };
  }
  return null;
}
