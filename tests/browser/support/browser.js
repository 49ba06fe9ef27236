// Debian's chromium driven by playwright-core, headless, with a fresh
// profile for every test and nothing that would reach the network. The
// page's Content-Security-Policy violations are collected so that tests can
// require none.

const { chromium } = require("playwright-core");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

const ARGS = [
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

class Browser {
  // `deviceScaleFactor` 2 with half the window's size is a desktop window
  // zoomed to 200 %.
  static async open({ width = 1100, height = 900 } = {}, deviceScaleFactor = 1) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-chromium-"));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath(),
      headless: true,
      args: ARGS,
      acceptDownloads: true,
      viewport: { width, height },
      deviceScaleFactor,
      locale: "it-IT",
    });
    return new Browser(context, profile);
  }

  constructor(context, profile) {
    this.context = context;
    this.profile = profile;
    this.page = context.pages()[0] || null;
    this.violations = [];
  }

  async newPage() {
    const page = this.page || (await this.context.newPage());
    this.page = page;
    page.on("console", (message) => {
      if (/Content Security Policy/i.test(message.text())) {
        this.violations.push(message.text());
      }
    });
    page.on("pageerror", (error) => this.violations.push(`script error: ${error.message}`));
    return page;
  }

  async close() {
    await this.context.close();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Screenshots go into the build folder for review; they are not committed.
// The whole page by default; `{ fullPage: false }` for what the window shows.
async function screenshot(page, name, { fullPage = true } = {}) {
  const dir = process.env.SCREENSHOT_DIR || path.join(process.cwd(), "screenshots");
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, `${name}.png`), fullPage });
}

module.exports = { ARGS, Browser, chromiumPath, screenshot };
