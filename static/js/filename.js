// Reads the file name out of a download's Content-Disposition header. The
// program sends an ASCII fallback `filename="..."` and the exact name as
// `filename*=UTF-8''...` (RFC 6266/5987); the exact one wins.

function extendedName(header) {
  const match = /filename\*\s*=\s*"?([^";]+)"?/i.exec(header);
  if (!match) {
    return null;
  }
  const parts = /^([^']*)'[^']*'(.*)$/.exec(match[1].trim());
  if (!parts || parts[1].toLowerCase() !== "utf-8") {
    return null;
  }
  try {
    return decodeURIComponent(parts[2]);
  } catch (_) {
    return null;
  }
}

function plainName(header) {
  const quoted = /filename\s*=\s*"((?:[^"\\]|\\.)*)"/i.exec(header);
  if (quoted) {
    return quoted[1].replace(/\\(.)/g, "$1");
  }
  const token = /filename\s*=\s*([^";\s]+)/i.exec(header);
  return token ? token[1] : null;
}

// The name the reply carries, or `fallback` when it carries none.
export function dispositionFilename(header, fallback) {
  if (!header) {
    return fallback;
  }
  return extendedName(header) || plainName(header) || fallback;
}
