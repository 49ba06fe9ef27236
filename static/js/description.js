// Keeps each field's accessible description to what the page shows. A
// field lists the hints that may describe it in `data-describedby`; its
// `aria-describedby` names only those of them that are shown and say
// something (its error first, see field-error.js), since a screen reader
// reads a referenced hint even while it is hidden.

function shown(element) {
  return element !== null && element.closest("[hidden]") === null && element.textContent.trim() !== "";
}

// Sets `field`'s aria-describedby from its candidates as they are now.
export function syncDescription(field) {
  const error = document.getElementById(`${field.id}-error`);
  const ids = (field.dataset.describedby || "").split(/\s+/).filter(Boolean);
  const described = [...(error ? [error.id] : []), ...ids].filter((id) => shown(document.getElementById(id)));
  if (described.length > 0) {
    field.setAttribute("aria-describedby", described.join(" "));
  } else {
    field.removeAttribute("aria-describedby");
  }
}

// Follows every change of the page that may show or hide a hint.
export function watchDescriptions() {
  const fields = [...document.querySelectorAll("[data-describedby]")];
  const syncAll = () => fields.forEach(syncDescription);
  new MutationObserver(syncAll).observe(document.body, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
    attributeFilter: ["hidden"],
  });
  syncAll();
}
