// An error that belongs to one field: shown right under it (the element
// `<id>-error`), the field marked invalid and pointed at its message for
// screen readers, and the focus moved there. Typing in the field clears it.

function errorElement(field) {
  return document.getElementById(`${field.id}-error`);
}

function describedBy(field) {
  return (field.getAttribute("aria-describedby") || "").split(/\s+/).filter(Boolean);
}

export function clearFieldError(field) {
  const error = errorElement(field);
  field.removeAttribute("aria-invalid");
  field.setAttribute("aria-describedby", describedBy(field).filter((id) => id !== error.id).join(" "));
  error.hidden = true;
  error.textContent = "";
}

export function showFieldError(field, text, focusTarget = field) {
  const error = errorElement(field);
  error.textContent = text;
  error.hidden = false;
  field.setAttribute("aria-invalid", "true");
  const ids = describedBy(field).filter((id) => id !== error.id);
  field.setAttribute("aria-describedby", [error.id, ...ids].join(" "));
  focusTarget.focus();
  error.scrollIntoView({ block: "nearest" });
}

// Fields clear their error as soon as the user changes them.
export function clearOnEdit(...fields) {
  for (const field of fields) {
    field.addEventListener("input", () => clearFieldError(field));
  }
}
