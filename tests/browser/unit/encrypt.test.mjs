// What sendForProtection makes of a connection that breaks: before the
// program answered (it may have been closed), and after its reply began
// (the download, sent as the program writes it, was cut short). A stand-in
// XMLHttpRequest plays the connection; chromium's own part, that a reply
// whose last chunk never comes fails the request after its head arrived,
// is a fact of the browser and not of this module.

import assert from "node:assert/strict";
import { test } from "node:test";

import { UNREACHABLE } from "../../../static/js/api.js";
import { CUT_SHORT, sendForProtection } from "../../../static/js/encrypt.js";

// A request that is uploaded whole, reaches `reached` (0: no reply at all,
// 2: its head, 3: part of its body), then fails.
function brokenAt(reached) {
  return class {
    static HEADERS_RECEIVED = 2;
    static LOADING = 3;
    upload = {};
    readyState = 1;
    open() {}
    send() {
      queueMicrotask(() => {
        this.upload.onload?.();
        for (let state = 2; state <= reached; state += 1) {
          this.readyState = state;
          this.onreadystatechange?.();
        }
        // As the XMLHttpRequest standard's request-error steps: DONE first.
        this.readyState = 4;
        this.onreadystatechange?.();
        this.onerror();
      });
    }
  };
}

const OPTIONS = { password: "segreta", saveLocal: false, destFolder: "", sendEmail: false, recipient: "", restrictions: {} };

test("a connection that breaks says whether the program had begun its reply", async () => {
  for (const [reached, message] of [[0, UNREACHABLE], [2, CUT_SHORT], [3, CUT_SHORT]]) {
    globalThis.XMLHttpRequest = brokenAt(reached);
    const result = await sendForProtection(new Blob(["%PDF-1.4"]), OPTIONS, { onProgress() {}, onProcessing() {} });
    assert.equal(result.kind, "status");
    assert.equal(result.message, message, `reached ${reached}`);
    assert.equal(result.fromProgram, false);
    // The program had the whole file either way: with the mail asked for,
    // the page must not offer to send it again blindly.
    assert.equal(result.afterUpload, true);
  }
});
