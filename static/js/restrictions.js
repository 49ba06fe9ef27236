// "Limita l'uso del documento": what readers may do with the protected file
// (print, copy, modify) and the optional owner password that lifts the
// limits. The three choices are remembered in this browser; the password
// never is.

import { clearOnEdit, showFieldError } from "./field-error.js";
import { setupVisibilityToggle } from "./password.js";
import { checkPassword } from "./password-check.js";

const STORAGE_KEY = "proteggipdf.limiti";
const CHOICES = { print: "allow-print", copy: "allow-copy", modify: "allow-modify" };
const ALLOWED = { print: "full", copy: "true", modify: "true" };

const byId = (id) => document.getElementById(id);

function radios(key) {
  return [...byId(CHOICES[key]).querySelectorAll("input[type=radio]")];
}

function chosen(key) {
  const checked = radios(key).find((r) => r.checked);
  return checked ? checked.value : ALLOWED[key];
}

function choices() {
  return Object.fromEntries(Object.keys(CHOICES).map((key) => [key, chosen(key)]));
}

function limited(values) {
  return Object.keys(CHOICES).some((key) => values[key] !== ALLOWED[key]);
}

// Storage may be switched off, full, or hold what another version wrote:
// then the choices simply start from "everything allowed".
function restore() {
  let stored = {};
  try {
    stored = JSON.parse(localStorage.getItem(STORAGE_KEY)) || {};
  } catch (_) {
    return;
  }
  for (const key of Object.keys(CHOICES)) {
    const match = radios(key).find((r) => r.value === stored[key]);
    if (match) {
      match.checked = true;
    }
  }
}

function remember() {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(choices()));
  } catch (_) {
    // Not remembered: the choices still apply to this page.
  }
}

// What the form adds: a file whose author limited it keeps those limits
// whatever is chosen here.
function showState() {
  byId("limits-state").textContent = limited(choices()) ? "limiti attivi" : "nessun limite aggiunto";
}

export function setupRestrictions() {
  const owner = byId("owner-password");
  setupVisibilityToggle(byId("toggle-owner-password"), owner);
  clearOnEdit(owner);
  restore();
  showState();
  for (const key of Object.keys(CHOICES)) {
    byId(CHOICES[key]).addEventListener("change", () => {
      remember();
      showState();
    });
  }
}

// The form's fields for the limits, as name → text.
export function restrictionFields() {
  const values = choices();
  return {
    allow_print: values.print,
    allow_copy: values.copy,
    allow_modify: values.modify,
    owner_password: byId("owner-password").value,
  };
}

// The owner password's problem, as { field, message }, or null: the one the
// program would find in any file (equal to the opening password, or outside
// the rule of every password, as the program answers it now). The section
// is opened, so that the field with the message can be seen.
export async function ownerPasswordProblem(password) {
  const owner = byId("owner-password");
  if (owner.value === "") {
    return null;
  }
  const message = owner.value === password
    ? "La password del proprietario deve essere diversa dalla password di apertura, altrimenti chi apre il file può togliere i limiti."
    : (await checkPassword(owner.value)).refusal;
  if (message) {
    byId("limits").open = true;
    return { field: owner, message };
  }
  return null;
}

// Shows at the owner password's field a refusal of the program that belongs
// there (a status reply with `field` "owner_password": for instance a file
// whose author already limited it takes none), with the section opened and
// the focus on the field. True when `reply` was such a refusal, so that the
// caller shows nothing of its own for it; false for any other reply.
export function showOwnerPasswordRefusal(reply) {
  if (!reply || reply.field !== "owner_password") {
    return false;
  }
  byId("limits").open = true;
  showFieldError(byId("owner-password"), reply.message);
  return true;
}

// A protected file's note on the limits it kept from its author, or "" when
// it had none; `result` is the download's { limitsKept }.
export function limitsKeptNote(result) {
  return result && result.limitsKept ? "Mantiene i limiti d'uso posti dal suo autore." : "";
}
