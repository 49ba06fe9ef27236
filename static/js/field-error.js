// An error that belongs to one field: shown right under it (the element
// `<id>-error`), the field marked invalid and pointed at its message for
// screen readers, and the focus moved there. Typing in the field clears it.

import { syncDescription } from "./description.js";

function errorElement(field) {
  return document.getElementById(`${field.id}-error`);
}

export function clearFieldError(field) {
  const error = errorElement(field);
  field.removeAttribute("aria-invalid");
  error.hidden = true;
  error.textContent = "";
  syncDescription(field);
}

export function showFieldError(field, text, focusTarget = field) {
  const error = errorElement(field);
  error.textContent = text;
  error.hidden = false;
  field.setAttribute("aria-invalid", "true");
  syncDescription(field);
  focusTarget.focus();
  error.scrollIntoView({ block: "nearest" });
}

// Fields clear their error as soon as the user changes them.
export function clearOnEdit(...fields) {
  for (const field of fields) {
    field.addEventListener("input", () => clearFieldError(field));
  }
}
