// The largest message that the mail server takes, as the page last heard
// it: the limit announced to the last connection test or send. The page
// warns before uploading a file whose e-mail would exceed it; the encoding
// of an attachment makes it a little over a third larger than the file.

// When no server has said: the limit of many mail services.
const USUAL_LIMIT = 20 * 1024 * 1024;

let known = null;

export function rememberSizeLimit(bytes) {
  if (Number.isSafeInteger(bytes) && bytes > 0) {
    known = bytes;
  }
}

// { bytes, announced }: the limit and whether a server gave it.
export function sizeLimit() {
  return known === null ? { bytes: USUAL_LIMIT, announced: false } : { bytes: known, announced: true };
}

// Beside the file's base64: the e-mail's headers and text, what the
// protection adds to the file, and the 4 KB that the program keeps below
// an announced limit for the server's own headers.
const ALLOWANCE = 8 * 1024;

// The size of the e-mail that carries a file of `size` bytes: base64 in
// lines of 76 characters and a line end, for each 57 bytes of the file.
export function mailSize(size) {
  return Math.ceil(size / 57) * 78 + ALLOWANCE;
}
