// What readers report of a protected PDF's limits: pdf.js (its getPermissions(),
// under node) and qpdf (`--show-encryption`).

const fs = require("node:fs");
const { encryptionOf } = require("./pdf.js");

// The names of the rights that pdf.js finds allowed when it opens `file`
// with `password`, sorted; null when the file carries no limits at all.
async function pdfjsPermissions(file, password) {
  const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
  const data = new Uint8Array(fs.readFileSync(file));
  const document = await pdfjs.getDocument({ data, password, verbosity: 0 }).promise;
  try {
    const flags = await document.getPermissions();
    if (flags === null) {
      return null;
    }
    const names = Object.entries(pdfjs.PermissionFlag);
    return flags.map((flag) => names.find(([, value]) => value === flag)[0]).sort();
  } finally {
    await document.destroy();
  }
}

// qpdf's report: the P value, the kinds the password was recognised as, and
// the rights it names allowed.
function qpdfPermissions(file, password) {
  const lines = encryptionOf(file, password).split("\n");
  return {
    p: Number(lines.find((l) => l.startsWith("P = ")).slice(4)),
    supplied: lines.filter((l) => l.startsWith("Supplied password is ")).map((l) => l.split(" ")[3]),
    allowed: lines.filter((l) => l.endsWith(": allowed")).map((l) => l.split(":")[0]).sort(),
  };
}

module.exports = { pdfjsPermissions, qpdfPermissions };
