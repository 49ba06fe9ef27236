// Writes a message into one of the page's status areas (each is aria-live),
// with a look that says whether it is good news, bad news or work under way.
// A `detail` (the program's own text under the page's sentence) goes behind
// a closed "Dettagli" disclosure; an action the message suggests can follow
// as a button.

import { detailsDisclosure } from "./details.js";

const KINDS = ["success", "error", "info", "busy"];

export function showStatus(element, kind, text, detail = "") {
  element.classList.remove(...KINDS.map((k) => `status-${k}`));
  element.classList.add(`status-${kind}`);
  element.textContent = text;
  if (detail) {
    const disclosure = detailsDisclosure(detail);
    disclosure.classList.add("status-detail");
    element.append(disclosure);
  }
}

export function addStatusAction(element, label, onClick) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "button button-small status-action";
  button.textContent = label;
  button.addEventListener("click", onClick);
  element.append(button);
}

export function clearStatus(element) {
  element.classList.remove(...KINDS.map((k) => `status-${k}`));
  element.textContent = "";
}
