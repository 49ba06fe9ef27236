// The program's own text of a failure, behind a "Dettagli" disclosure that
// starts closed: the page's Italian sentence stands alone above it, and
// the text of the failing call (often English, from the system or a
// library) is one click away for whoever helps with the problem.

export function detailsDisclosure(text) {
  const details = document.createElement("details");
  details.className = "details";
  const summary = document.createElement("summary");
  summary.textContent = "Dettagli";
  const body = document.createElement("p");
  body.className = "details-text";
  body.textContent = text;
  details.append(summary, body);
  return details;
}
