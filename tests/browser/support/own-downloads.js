// Debian's chromium with its window on a virtual display and a new profile,
// downloading the way it does for a user: Playwright attaches over the
// DevTools protocol without taking the downloads over (noDefaults), so
// Chromium's own rules apply, its question before a page's further
// downloads ("Scaricare più file?") included, and files land in the
// profile's download folder.

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { ARGS, chromiumPath } = require("./browser.js");
const { startXvfb } = require("./xvfb.js");

const OWN_ARGS = [
  ...ARGS,
  "--no-default-browser-check",
  "--password-store=basic",
  "--remote-debugging-port=0",
  "--window-size=1280,900",
];

// The DevTools address that chromium prints on stderr once it listens.
function devToolsAddress(proc) {
  return new Promise((resolve, reject) => {
    let text = "";
    proc.stderr.on("data", (chunk) => {
      text += chunk;
      const found = /DevTools listening on (ws:\S+)/.exec(text);
      if (found) {
        resolve(found[1]);
      }
    });
    proc.once("exit", (code) => reject(new Error(`chromium ended (${code}) before listening: ${text.slice(-2000)}`)));
  });
}

class OwnDownloads {
  static async open() {
    const own = new OwnDownloads();
    own.xvfb = await startXvfb();
    own.profile = fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-profile-"));
    own.folder = fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-downloads-"));
    fs.mkdirSync(path.join(own.profile, "Default"));
    fs.writeFileSync(path.join(own.profile, "Default", "Preferences"), JSON.stringify({
      download: { default_directory: own.folder, prompt_for_download: false, directory_upgrade: true },
      savefile: { default_directory: own.folder },
    }));
    const args = [...OWN_ARGS, `--user-data-dir=${own.profile}`, "about:blank"];
    // Chromium refuses to start as root with its sandbox on.
    if (process.getuid?.() === 0) {
      args.unshift("--no-sandbox");
    }
    own.proc = spawn(chromiumPath(), args, { env: { ...process.env, DISPLAY: own.xvfb.display }, stdio: ["ignore", "ignore", "pipe"] });
    own.exited = new Promise((resolve) => own.proc.once("exit", resolve));
    own.browser = await chromium.connectOverCDP(await devToolsAddress(own.proc), { noDefaults: true });
    const context = own.browser.contexts()[0];
    own.page = context.pages()[0] || (await context.newPage());
    return own;
  }

  // The names of the finished files in the download folder.
  finished() {
    return fs.readdirSync(this.folder).filter((n) => !n.endsWith(".crdownload") && !n.startsWith(".")).sort();
  }

  // Waits until the folder holds `names` (and nothing is still arriving);
  // the limit only guards against a hung run.
  async waitFor(names, limitMs = 60000) {
    const wanted = [...names].sort();
    const deadline = Date.now() + limitMs;
    for (;;) {
      const now = fs.readdirSync(this.folder);
      const done = this.finished();
      if (wanted.every((n) => done.includes(n)) && !now.some((n) => n.endsWith(".crdownload"))) {
        return;
      }
      if (Date.now() > deadline) {
        throw new Error(`downloads: waited for ${wanted.join(", ")}; the folder holds ${now.join(", ") || "nothing"}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  file(name) {
    return path.join(this.folder, name);
  }

  async close() {
    await this.browser.close().catch(() => {});
    this.proc.kill();
    await this.exited;
    await this.xvfb.stop();
    for (const dir of [this.profile, this.folder]) {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
}

module.exports = { OwnDownloads };
