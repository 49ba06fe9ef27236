// How the files of one press of "Proteggi" reach the browser's downloads by
// themselves. Chromium drops, without a word, the downloads that a page
// starts while ten others it started are still on their way (measured:
// 25 blob downloads clicked at once gave 10; one every 100 ms gave 25; a
// batch of 50 small PDFs, one after another, gave 40). So each press starts
// at most ten, a quarter of a second apart; past that the files wait in the
// list for "Scarica di nuovo" or "Scarica tutti (ZIP)", whose clicks are
// the user's own.

import { startDownload } from "./download.js";

const AUTOMATIC_DOWNLOADS = 10;
const SPACING_MS = 250;

let nextStart = 0;

// Starts the download of `url` no sooner than SPACING_MS after the last
// one; resolves once it has started.
function startSpaced(url, filename) {
  const now = Date.now();
  const at = Math.max(now, nextStart);
  nextStart = at + SPACING_MS;
  return new Promise((resolve) => {
    setTimeout(() => {
      startDownload(url, filename);
      resolve();
    }, at - now);
  });
}

export class DownloadBudget {
  constructor() {
    this.left = AUTOMATIC_DOWNLOADS;
    this.started = [];
  }

  // Hands the file to the browser's downloads while the press's share
  // lasts; false when it has to wait for a click.
  offer(url, filename) {
    if (this.left === 0) {
      return false;
    }
    this.left -= 1;
    this.started.push(startSpaced(url, filename));
    return true;
  }

  // Resolves once every download offered has started.
  async settled() {
    await Promise.all(this.started);
  }
}
