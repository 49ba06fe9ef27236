// Every request the page makes goes through here, so that once the program
// has been ended nothing more is sent, and so that every reply, whatever its
// shape, becomes a { status, message, fromProgram } the page can show;
// `fromProgram` tells a status reply of the program from the page's own
// wording for a reply that was none.

import { saveProblem } from "./failure.js";

let programEnded = false;

export const UNREACHABLE = "Il programma non risponde: potrebbe essere stato chiuso. Riavvialo e ricarica la pagina.";
const ENDED = "Il programma è stato chiuso.";
// Cases that a reply names in `reason`, each put into one sentence of what
// happened and what to do, from the reply's message (which stays the detail).
const REASONS = new Map([
  ["base_dir_not_writable", (message) => (saveProblem(message) === "diskFull"
    ? "Le impostazioni non si possono salvare: il disco del programma è pieno. Libera spazio, poi salvale di nuovo."
    : "Le impostazioni non si possono salvare accanto al programma: spostalo in una cartella tua, per esempio Documenti, e avvialo da lì.")],
]);

export function markEnded() {
  programEnded = true;
}

export function hasEnded() {
  return programEnded;
}

// Turns any reply into { status, message, fromProgram }, with the members
// that some replies add: `step` and `reason` (which step of a protect
// request failed, and a case the page words on its own, then in `guidance`
// above the program's message), `field` (the form
// field a refusal belongs to, such as "owner_password") and `sizeLimit`
// (the mail server's announced limit, from a connection test). Error pages
// of the web layer are HTML, not JSON; the user then gets the HTTP status
// rather than nothing.
export async function readStatusReply(response) {
  const text = await response.text();
  try {
    const data = JSON.parse(text);
    if (data && typeof data.message === "string") {
      const reply = { status: data.status === "success" ? "success" : "error", message: data.message, fromProgram: true };
      const guidance = REASONS.get(data.reason);
      if (guidance) {
        reply.guidance = guidance(data.message);
      }
      if (typeof data.step === "string") {
        reply.step = data.step;
      }
      if (typeof data.reason === "string") {
        reply.reason = data.reason;
      }
      if (typeof data.field === "string") {
        reply.field = data.field;
      }
      if (Number.isSafeInteger(data.size_limit)) {
        reply.sizeLimit = data.size_limit;
      }
      return reply;
    }
  } catch (_) {
    // not JSON: fall through to the generic wording
  }
  if (response.ok) {
    return { status: "error", message: "Risposta inattesa dal programma.", fromProgram: false };
  }
  return { status: "error", message: `Il programma ha risposto con un errore (HTTP ${response.status}).`, fromProgram: false };
}

// Sends one request; answers the Response, or null when nothing was sent
// (the program has ended) or the program could not be reached.
export async function send(path, init) {
  if (programEnded) {
    return null;
  }
  try {
    return await fetch(path, { cache: "no-store", ...init });
  } catch (_) {
    return null;
  }
}

// POSTs `body` as JSON and answers { status, message, fromProgram }; with
// `aborted` set when `signal` called the request off.
export async function postJson(path, body, signal) {
  const response = await send(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
    signal,
  });
  if (signal && signal.aborted) {
    return { status: "error", message: "", fromProgram: false, aborted: true };
  }
  if (!response) {
    return { status: "error", message: programEnded ? ENDED : UNREACHABLE, fromProgram: false };
  }
  return readStatusReply(response);
}

// GETs a JSON object; answers null when the program cannot be reached or the
// reply is no JSON.
export async function getJson(path) {
  const response = await send(path, { method: "GET" });
  if (!response || !response.ok) {
    return null;
  }
  try {
    return await response.json();
  } catch (_) {
    return null;
  }
}
