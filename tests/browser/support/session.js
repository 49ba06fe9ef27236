// One test's world: the program started fresh, a fresh browser profile, the
// page opened. Ends by requiring that the page broke no CSP rule and threw
// no script error, then stops both.

const assert = require("node:assert/strict");
const { Browser } = require("./browser.js");
const { Program, URL_BASE } = require("./program.js");

async function withPage(fn, { prepare, viewport, deviceScaleFactor } = {}) {
  const program = new Program();
  if (prepare) {
    prepare(program);
  }
  await program.start();
  const browser = await Browser.open(viewport, deviceScaleFactor);
  try {
    const page = await browser.newPage();
    await page.goto(`${URL_BASE}/`);
    await fn({ page, program, browser });
    assert.deepEqual(browser.violations, [], "the page broke its Content-Security-Policy or threw");
  } finally {
    await browser.close();
    await program.stop();
  }
}

module.exports = { withPage, URL_BASE };
