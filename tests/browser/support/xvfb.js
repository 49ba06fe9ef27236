// A virtual X display for a browser that must run with its window: Xvfb on
// a display number it picks itself, ended with the test.

const { spawn } = require("node:child_process");

async function startXvfb() {
  const proc = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    proc.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        resolve(`:${text.trim()}`);
      }
    });
    proc.once("exit", () => reject(new Error("Xvfb did not start")));
  });
  return {
    display,
    stop: () => new Promise((resolve) => {
      proc.once("exit", resolve);
      proc.kill();
    }),
  };
}

module.exports = { startXvfb };
