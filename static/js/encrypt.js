// One POST /encrypt for one file, through XHR so the upload's progress can be
// shown and the request called off. The reply is either the protected PDF
// (a download, with what the mail server said in its X-Mail-* headers) or a
// status reply.

import { readStatusReply, hasEnded, UNREACHABLE } from "./api.js";
import { dispositionFilename } from "./filename.js";

// options: { password, saveLocal, destFolder, sendEmail, recipient,
// restrictions: more fields, as name → text }
function buildForm(file, options) {
  const form = new FormData();
  form.append("pdf_file", file, file.name);
  form.append("password", options.password);
  form.append("dest_folder", options.destFolder);
  form.append("save_local", options.saveLocal ? "true" : "false");
  form.append("send_email", options.sendEmail ? "true" : "false");
  form.append("recipient", options.recipient);
  for (const [name, value] of Object.entries(options.restrictions)) {
    form.append(name, value);
  }
  return form;
}

// The recipients the mail server refused: one comma-separated list,
// percent-encoded UTF-8.
function decodeRefused(header) {
  try {
    return decodeURIComponent(header).split(",").map((a) => a.trim()).filter(Boolean);
  } catch (_) {
    return [header];
  }
}

async function readReply(xhr) {
  const type = xhr.getResponseHeader("Content-Type") || "";
  if (xhr.status === 200 && type.toLowerCase().startsWith("application/pdf")) {
    const header = xhr.getResponseHeader("Content-Disposition");
    const refused = xhr.getResponseHeader("X-Mail-Refused");
    const sizeLimit = Number.parseInt(xhr.getResponseHeader("X-Mail-Size-Limit") || "", 10);
    return {
      kind: "pdf",
      blob: xhr.response,
      filename: dispositionFilename(header, "documento_protetto.pdf"),
      refused: refused ? decodeRefused(refused) : [],
      sizeLimit: Number.isSafeInteger(sizeLimit) ? sizeLimit : null,
    };
  }
  const response = new Response(xhr.response, { status: xhr.status });
  return { kind: "status", httpStatus: xhr.status, ...(await readStatusReply(response)) };
}

// Resolves with { kind: "pdf", blob, filename, refused, sizeLimit },
// { kind: "status", httpStatus, status, message, fromProgram, step?, reason? }
// or, once `signal` called it off, { kind: "cancelled" }; never rejects.
// onProgress(fraction) follows the upload; onProcessing() fires when the
// upload is complete and the program is working on it.
export function sendForProtection(file, options, { onProgress, onProcessing, signal }) {
  return new Promise((resolve) => {
    if (hasEnded()) {
      resolve({ kind: "status", httpStatus: 0, status: "error", message: "Il programma è stato chiuso.", fromProgram: false });
      return;
    }
    const xhr = new XMLHttpRequest();
    xhr.open("POST", "/encrypt");
    xhr.responseType = "blob";
    xhr.upload.onprogress = (event) => {
      if (event.lengthComputable) {
        onProgress(event.loaded / event.total);
      }
    };
    xhr.upload.onload = () => onProcessing();
    xhr.onload = () => readReply(xhr).then(resolve);
    xhr.onerror = () => resolve({ kind: "status", httpStatus: 0, status: "error", message: UNREACHABLE, fromProgram: false });
    xhr.onabort = () => resolve({ kind: "cancelled" });
    if (signal) {
      signal.addEventListener("abort", () => xhr.abort(), { once: true });
    }
    xhr.send(buildForm(file, options));
  });
}
