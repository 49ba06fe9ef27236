// Whether a chosen file is a PDF at all: readers accept the "%PDF-" header
// anywhere in the first 1,024 bytes, so the page looks there too, before
// anything is uploaded.

const SIGNATURE = [0x25, 0x50, 0x44, 0x46, 0x2d];  // "%PDF-"
const WINDOW = 1024;

export async function hasPdfSignature(file) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.slice(0, WINDOW).arrayBuffer());
  } catch (_) {
    return false;  // unreadable (removed meanwhile, no permission)
  }
  for (let i = 0; i + SIGNATURE.length <= bytes.length; i += 1) {
    if (SIGNATURE.every((b, k) => bytes[i + k] === b)) {
      return true;
    }
  }
  return false;
}
