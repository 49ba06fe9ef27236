// Runs the built program the way a user's machine would: a copy of the
// executable with its templates/ and static/ in a fresh temporary folder,
// started from another working directory, with fake desktop helpers first
// on PATH (xdg-open records the URL instead of opening a browser; zenity is
// whatever the test asks for).

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const PORT = 5001;
const URL_BASE = `http://127.0.0.1:${PORT}`;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function portAnswers() {
  return new Promise((resolve) => {
    const socket = net.connect(PORT, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

// Polls until `check` holds; the limit only guards against a hung run.
async function waitFor(check, what, limitMs = 15000) {
  const deadline = Date.now() + limitMs;
  while (Date.now() < deadline) {
    if (await check()) {
      return;
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function writeScript(file, body) {
  fs.writeFileSync(file, `#!/bin/sh\n${body}\n`);
  fs.chmodSync(file, 0o755);
}

class Program {
  constructor() {
    const source = process.env.PROGRAM;
    if (!source) {
      throw new Error("PROGRAM must name the built proteggipdf executable");
    }
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-page-"));
    this.baseDir = path.join(this.root, "app");
    this.cwd = path.join(this.root, "cwd");
    this.binDir = path.join(this.root, "bin");
    [this.baseDir, this.cwd, this.binDir].forEach((d) => fs.mkdirSync(d));
    this.exe = path.join(this.baseDir, path.basename(source));
    fs.copyFileSync(source, this.exe);
    fs.chmodSync(this.exe, 0o755);
    for (const folder of ["templates", "static"]) {
      fs.cpSync(path.join(path.dirname(source), folder), path.join(this.baseDir, folder), { recursive: true });
    }
    writeScript(path.join(this.binDir, "xdg-open"), `printf '%s\\n' "$*" >> '${path.join(this.root, "xdg-open.log")}'`);
    this.exit = null;
    // Extra environment for the program, such as SSL_CERT_FILE.
    this.env = {};
  }

  // A fake folder dialog: once the file `release` exists (at once when none
  // is given) it answers `folder`, or, for the empty text, does what a
  // cancelled zenity does: prints nothing and fails.
  fakeFolderDialog(folder, release) {
    const wait = release ? `while [ ! -e '${release}' ]; do sleep 0.05; done\n` : "";
    const answer = folder === "" ? "exit 1" : `printf '%s\\n' '${folder}'`;
    writeScript(path.join(this.binDir, "zenity"), `${wait}${answer}`);
  }

  async start() {
    if (await portAnswers()) {
      throw new Error("port 5001 is already taken: run the tests inside scripts/isolated");
    }
    this.stderr = fs.openSync(path.join(this.root, "stderr.log"), "w");
    const env = { ...process.env, ...this.env, PATH: `${this.binDir}${path.delimiter}${process.env.PATH}` };
    delete env.PROGRAM;
    this.proc = spawn(this.exe, [], {
      cwd: this.cwd,
      env,
      stdio: ["ignore", "ignore", this.stderr],
    });
    this.exited = new Promise((resolve) => this.proc.once("exit", (code, signal) => {
      this.exit = { code, signal };
      resolve(this.exit);
    }));
    await waitFor(async () => {
      if (this.exit) {
        throw new Error(`program ended at start: ${fs.readFileSync(path.join(this.root, "stderr.log"), "utf8")}`);
      }
      return portAnswers();
    }, "the program to listen");
    return this;
  }

  path(...parts) {
    return path.join(this.baseDir, ...parts);
  }

  async stop() {
    if (this.proc && !this.exit) {
      this.proc.kill("SIGKILL");
      await this.exited;
    }
    // A test may end the program itself before the session does.
    if (this.stderr !== undefined) {
      fs.closeSync(this.stderr);
      this.stderr = undefined;
    }
    await waitFor(async () => !(await portAnswers()), "port 5001 to be free");
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

module.exports = { Program, URL_BASE, waitFor };
