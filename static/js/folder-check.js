// The destination folder, checked before any file is uploaded into it: a
// full path (the program reads no path against its working directory),
// then GET /check_folder, which tells whether it names an existing folder.

import { getJson, UNREACHABLE } from "./api.js";

const WINDOWS = /Windows/.test(navigator.userAgent);

// An example of a full path on this computer, for the hint.
export const FOLDER_EXAMPLE = WINDOWS ? "C:\\Users\\nome\\Documenti" : "/home/nome/Documenti";

// A drive and a separator, or a separator first (a network share or, on
// POSIX, the root).
function isFullPath(path) {
  return /^[A-Za-z]:[\\/]/.test(path) || /^[\\/]/.test(path);
}

// null when `folder` will do, else the sentence for its field.
export async function folderProblem(folder) {
  if (!isFullPath(folder)) {
    return `«${folder}» non è un percorso completo: indica la cartella dall'inizio, per esempio ${FOLDER_EXAMPLE}.`;
  }
  const reply = await getJson(`/check_folder?path=${encodeURIComponent(folder)}`);
  if (reply === null) {
    return UNREACHABLE;
  }
  if (reply.is_folder !== true) {
    return `La cartella «${folder}» non esiste su questo computer: controlla il percorso o premi «Scegli cartella».`;
  }
  return null;
}
