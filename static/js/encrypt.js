// One POST /encrypt for one file, through XHR so the upload's progress can be
// shown and the request called off. The reply is either the protected PDF
// (a download, with what the mail server said in its X-Mail-* headers) or a
// status reply. A request can be called off only while its upload is under
// way: once the program has the whole file it may already be saving or
// mailing it, so the page then waits for its reply and reports it.

import { readStatusReply, hasEnded, UNREACHABLE } from "./api.js";
import { dispositionFilename } from "./filename.js";

export const CUT_SHORT = "La copia protetta non è arrivata intera perché il collegamento con il programma si è interrotto durante il trasferimento: riprova.";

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

// A list of addresses that the mail server accepted or refused: one
// comma-separated list, percent-encoded UTF-8; none without the header.
function decodeAddresses(header) {
  if (!header) {
    return [];
  }
  try {
    return decodeURIComponent(header).split(",").map((a) => a.trim()).filter(Boolean);
  } catch (_) {
    return [header];
  }
}

// What the mail step did, on the download and on a failure alike: `sentTo`,
// the addresses the PDF e-mail went to (To and Cc), and `refused`.
function mailOutcome(xhr) {
  return {
    sentTo: decodeAddresses(xhr.getResponseHeader("X-Mail-Sent-To")),
    refused: decodeAddresses(xhr.getResponseHeader("X-Mail-Refused")),
  };
}

async function readReply(xhr) {
  const type = xhr.getResponseHeader("Content-Type") || "";
  if (xhr.status === 200 && type.toLowerCase().startsWith("application/pdf")) {
    const header = xhr.getResponseHeader("Content-Disposition");
    const sizeLimit = Number.parseInt(xhr.getResponseHeader("X-Mail-Size-Limit") || "", 10);
    return {
      kind: "pdf",
      blob: xhr.response,
      filename: dispositionFilename(header, "documento_protetto.pdf"),
      ...mailOutcome(xhr),
      sizeLimit: Number.isSafeInteger(sizeLimit) ? sizeLimit : null,
      messageId: xhr.getResponseHeader("X-Mail-Message-Id") || "",
      // The upload's author had limited it: the copy keeps those limits.
      limitsKept: xhr.getResponseHeader("X-Limits-Kept") === "yes",
    };
  }
  const response = new Response(xhr.response, { status: xhr.status });
  return { kind: "status", httpStatus: xhr.status, ...mailOutcome(xhr), ...(await readStatusReply(response)) };
}

// Resolves with { kind: "pdf", blob, filename, sentTo, refused, sizeLimit,
// messageId, limitsKept },
// { kind: "status", httpStatus, sentTo, refused, status, message, fromProgram, step?,
// reason?, field?, afterUpload? }
// or, when `signal` called it off during the upload, { kind: "cancelled" };
// never rejects. onProgress(fraction) follows the upload; onProcessing()
// fires when the upload is complete and the program is working on it, from
// when on `signal` no longer stops this request.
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
    let uploaded = false;
    xhr.upload.onload = () => {
      uploaded = true;
      onProcessing();
    };
    // The program began its reply: a connection that breaks after that broke
    // in the middle of the download, which the program sends as it writes it.
    // (A failed request, too, passes to DONE before its error.)
    let answered = false;
    xhr.onreadystatechange = () => {
      if (xhr.readyState === XMLHttpRequest.HEADERS_RECEIVED || xhr.readyState === XMLHttpRequest.LOADING) {
        answered = true;
      }
    };
    xhr.onload = () => readReply(xhr).then(resolve);
    // `afterUpload`: the program had the whole file, so it may have saved or
    // mailed it before the connection broke.
    xhr.onerror = () => resolve({ kind: "status", httpStatus: 0, status: "error", message: answered ? CUT_SHORT : UNREACHABLE, fromProgram: false, afterUpload: uploaded || answered });
    xhr.onabort = () => resolve({ kind: "cancelled" });
    if (signal) {
      signal.addEventListener("abort", () => {
        if (!uploaded) {
          xhr.abort();
        }
      }, { once: true });
    }
    xhr.send(buildForm(file, options));
  });
}
