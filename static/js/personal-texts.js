// The texts of a personalised send: the mail texts filled in for one person
// ({nome}, {file}; {password} is the program's to fill), the name the
// person's attachment gets, and the record of what went out, as a CSV that
// Excel opens in Italy (";" between fields, UTF-8 with a byte-order mark,
// CR LF). Pure functions.

// The program's naming rule: the last path component, its extension
// dropped (not a leading dot's), "_protetto.pdf" added.
export function protectedName(name) {
  const base = name.split(/[/\\:]/).pop();
  const dot = base.lastIndexOf(".");
  const stem = dot > 0 && /[^.]/.test(base.slice(0, dot)) ? base.slice(0, dot) : base;
  return `${stem}_protetto.pdf`;
}

export function fillPlaceholders(text, { nome, file }) {
  return text.replaceAll("{nome}", nome).replaceAll("{file}", file);
}

function csvField(value) {
  const text = String(value ?? "");
  return /[";\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export const REPORT_HEADER = ["File", "Nome", "Indirizzo", "Esito", "Ora", "Message-ID"];

// rows: [[file, name, address, outcome, time, messageId]]
export function reportCsv(rows) {
  return `\uFEFF${[REPORT_HEADER, ...rows].map((r) => r.map(csvField).join(";")).join("\r\n")}\r\n`;
}
