// The opening password's controls: show/hide, the confirmation field (there
// while the password is hidden), the strength hint, the rule every PDF
// reader needs, "Genera" and "Copia". Messages go next to the field; the
// password itself leaves its inputs only for the program's own check (the
// last value asked about stays here, to reuse its answer).
//
// The rule is the program's alone: while the user types, the page asks it
// (POST /check_password, 200 ms after the last key) and shows its answer
// under the field; an answer for a value no longer in the field is dropped.
// While an answer is awaited the rule's paragraph is aria-busy. When the
// program cannot be reached the page says nothing of the rule: the upload
// then fails and says so.
//
// Both inputs are real password inputs, so that assistive technology never
// reads the password aloud, marked as a new password with no user name
// beside them, so that the browser has no login to offer to store.

import { clearFieldError, clearOnEdit, showFieldError } from "./field-error.js";
import { checkPassword, SUPERSEDED } from "./password-check.js";
import { strengthHint } from "./password-strength.js";
import { copyToClipboard, generatePassword, setupVisibilityToggle } from "./password.js";
import { showStatus } from "./status.js";

const byId = (id) => document.getElementById(id);

let confirmNeeded = () => false;

// How long the page waits after a key before it asks the program.
const CHECK_DELAY_MS = 200;

// The last question put to the program: { password, verdict, controller },
// `verdict` a promise of null (taken, or no answer from the program), the
// program's sentence, or SUPERSEDED.
let asked = null;

// The program's verdict on `password`; one request per value, and the one
// before it called off when the value differs.
function askProgram(password) {
  if (asked && asked.password === password) {
    return asked.verdict;
  }
  if (asked) {
    asked.controller.abort();
  }
  const controller = new AbortController();
  const question = { password, controller };
  question.verdict = checkPassword(password, controller.signal).then((verdict) => {
    if (verdict === SUPERSEDED) {
      return SUPERSEDED;
    }
    // Not answered: asked again next time.
    if (!verdict.answered && asked === question) {
      asked = null;
    }
    return verdict.refusal;
  });
  asked = question;
  return question.verdict;
}

// Shows `verdict` (null or the program's sentence) for the value in the
// field; set by setupPasswordField.
let showVerdict = () => {};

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

  showVerdict = (problem) => {
    rule.textContent = problem || "";
    rule.hidden = problem === null;
    rule.removeAttribute("aria-busy");
    strength.textContent = problem ? "" : strengthHint(input.value);
  };

  let timer = 0;
  const describe = () => {
    clearTimeout(timer);
    const password = input.value;
    if (password === "") {
      showVerdict(null);
      return;
    }
    // The strength follows each key; a rule message stays until the
    // program's answer for the new value replaces it.
    if (rule.hidden) {
      strength.textContent = strengthHint(password);
    }
    rule.setAttribute("aria-busy", "true");
    timer = setTimeout(async () => {
      const verdict = await askProgram(password);
      if (verdict !== SUPERSEDED && input.value === password) {
        showVerdict(verdict);
      }
    }, CHECK_DELAY_MS);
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
// null when it can be used: the program's verdict on the value in the field
// (asked now unless it is known or on its way), then the confirmation.
export async function passwordProblem() {
  const input = byId("password");
  const confirm = byId("password-confirm");
  if (input.value === "") {
    return { field: input, message: "La password è obbligatoria." };
  }
  let password;
  let verdict;
  do {
    password = input.value;
    verdict = await askProgram(password);
  } while (verdict === SUPERSEDED || password !== input.value);
  if (password === "") {
    return { field: input, message: "La password è obbligatoria." };
  }
  showVerdict(verdict);
  if (verdict) {
    return { field: input, message: verdict };
  }
  if (confirmNeeded() && confirm.value !== input.value) {
    return { field: confirm, message: "Le due password non coincidono: scrivila di nuovo qui, oppure premi «Mostra» per controllarla." };
  }
  return null;
}
