// Reads a list of e-mail addresses as people type them: separated by commas
// or by semicolons (as some mail programs write them), each either a bare
// address or a name with the address in angle brackets. The program takes
// commas only, so the list goes out rewritten with commas.

// A separator inside quotes ("Rossi, Mario") or angle brackets is part of
// the address, not the end of it.
function split(text) {
  const parts = [];
  let current = "";
  let quoted = false;
  let angle = false;
  for (const c of text) {
    if (c === '"' && !angle) {
      quoted = !quoted;
    } else if (c === "<" && !quoted) {
      angle = true;
    } else if (c === ">" && !quoted) {
      angle = false;
    } else if ((c === "," || c === ";") && !quoted && !angle) {
      parts.push(current);
      current = "";
      continue;
    }
    current += c;
  }
  parts.push(current);
  // A separator left at the end, or doubled, separates nothing.
  return parts.map((p) => p.trim()).filter((p) => p !== "");
}

// local@domain.tld with nothing in it that an address cannot hold unquoted.
const BARE = /^[^\s@<>()[\]\\,;:"]+@[^\s@<>()[\]\\,;:"]+\.[^\s@<>()[\]\\,;:".]+$/;
const NAMED = /^[^<>]*<([^<>]+)>$/;

function looksLikeAddress(part) {
  const named = NAMED.exec(part);
  return BARE.test(named ? named[1].trim() : part);
}

// { list, parts, bad }: `list` is the text to send, with commas between the
// addresses, `parts` the addresses one by one; `bad` is the first part that
// is no address, or null. An empty text is an empty list.
export function readAddressList(text) {
  if (text.trim() === "") {
    return { list: "", parts: [], bad: null };
  }
  const parts = split(text);
  const bad = parts.find((p) => !looksLikeAddress(p));
  if (bad !== undefined) {
    return { list: text, parts, bad };
  }
  return { list: parts.join(", "), parts, bad: null };
}

// The bare address of one part: what stands in angle brackets, if anything.
export function addressOf(part) {
  const named = NAMED.exec(part.trim());
  return named ? named[1].trim() : part.trim();
}

export function looksLikeOneAddress(text) {
  return looksLikeAddress(text.trim());
}
