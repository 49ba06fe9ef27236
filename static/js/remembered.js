// The protect form's options that the user keeps from one use to the next:
// the destination folder, the recipient and the two switches, kept in the
// browser's local storage across reloads and restarts. The password is a
// secret for one document and is never kept.

const KEY = "proteggipdf.options";

const byId = (id) => document.getElementById(id);

const FIELDS = {
  "dest-folder": "value",
  recipient: "value",
  "save-local": "checked",
  "send-email": "checked",
};

function read() {
  try {
    const stored = JSON.parse(localStorage.getItem(KEY) || "{}");
    return stored && typeof stored === "object" ? stored : {};
  } catch (_) {
    return {};
  }
}

function write() {
  const values = {};
  for (const [id, property] of Object.entries(FIELDS)) {
    values[id] = byId(id)[property];
  }
  try {
    localStorage.setItem(KEY, JSON.stringify(values));
  } catch (_) {
    // storage refused (full, or turned off): the options just are not kept
  }
}

// Puts the kept values back, before the switches show their fields, and
// keeps every later change.
export function setupRemembered() {
  const stored = read();
  for (const [id, property] of Object.entries(FIELDS)) {
    const value = stored[id];
    if (typeof value === (property === "checked" ? "boolean" : "string")) {
      byId(id)[property] = value;
    }
    byId(id).addEventListener(property === "checked" ? "change" : "input", write);
  }
}

// For values the page itself puts in a field (the folder chosen in the
// dialog).
export function rememberNow() {
  write();
}
