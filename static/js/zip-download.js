// One archive, PDF_protetti.zip, of protected files, built in the page and
// handed to the browser as a single download: the files of one press of
// "Proteggi", or every protected file of the list on the user's click of
// "Scarica tutti (ZIP)". PDFs are compressed already, so the archive stores
// them as they are.

import { zipSync } from "./vendor/fflate/fflate.js";
import { releaseDownload, startDownload } from "./download.js";

export const ZIP_NAME = "PDF_protetti.zip";

// Two uploads of one name give two entries: the second becomes
// "nome (2)_protetto.pdf".
function uniqueName(name, taken) {
  let candidate = name;
  for (let n = 2; taken.has(candidate); n += 1) {
    candidate = name.replace(/(_protetto)?(\.pdf)?$/i, (suffix) => ` (${n})${suffix}`);
  }
  taken.add(candidate);
  return candidate;
}

// outputs: [{ blob, filename }]. Rejects when the archive cannot be built
// (the page is short of memory): then no download has started.
export async function downloadZip(outputs) {
  const taken = new Set();
  const files = {};
  for (const { blob, filename } of outputs) {
    files[uniqueName(filename, taken)] = [new Uint8Array(await blob.arrayBuffer()), { level: 0 }];
  }
  const url = URL.createObjectURL(new Blob([zipSync(files)], { type: "application/zip" }));
  startDownload(url, ZIP_NAME);
  // The browser has taken the file once the click's navigation is done.
  setTimeout(() => releaseDownload(url), 60000);
}
