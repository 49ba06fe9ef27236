// The largest message that the mail server takes, as the page last heard
// it: the limit announced to the last connection test or send. The page
// warns before uploading a file whose e-mail would exceed it; the encoding
// of an attachment makes it about a third larger than the file.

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

// The size of the e-mail that carries a file of `size` bytes.
export function mailSize(size) {
  return size + Math.ceil(size / 3);
}
