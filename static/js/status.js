// Writes a message into one of the page's status areas (each is aria-live),
// with a look that says whether it is good news, bad news or work under way.

const KINDS = ["success", "error", "info", "busy"];

export function showStatus(element, kind, text) {
  element.classList.remove(...KINDS.map((k) => `status-${k}`));
  element.classList.add(`status-${kind}`);
  element.textContent = text;
}

export function clearStatus(element) {
  element.classList.remove(...KINDS.map((k) => `status-${k}`));
  element.textContent = "";
}
