// A real SMTP server for the page's tests: support/smtp_server.py (aiosmtpd
// with STARTTLS, AUTH and a test CA) as a child process, asked over its
// stdin for the messages it has received.

const { spawn } = require("node:child_process");
const path = require("node:path");
const readline = require("node:readline");

// A settings record for the account of a test server that printed `info`
// ({ port, user, password }); `changes` override.
function accountOf(info, changes = {}) {
  return {
    smtp_server: "localhost",
    smtp_port: info.port,
    smtp_user: info.user,
    smtp_pass: info.password,
    cc_email: "",
    email_subject: "File PDF Protetto",
    email_body: "In allegato il file PDF protetto da password, come richiesto.",
    send_password_email: false,
    password_subject: "Password di sblocco PDF",
    password_body: "La password per sbloccare il PDF ricevuto è: {password}",
    ...changes,
  };
}

class SmtpServer {
  // `mode`: how the server behaves (tests/mail/mail_server.py's modes).
  static async start(mode = "normal") {
    const server = new SmtpServer(mode);
    server.info = JSON.parse(await server.nextLine());
    return server;
  }

  constructor(mode) {
    this.proc = spawn("/usr/bin/python3", [path.join(__dirname, "smtp_server.py"), mode], { stdio: ["pipe", "pipe", "inherit"] });
    this.exited = new Promise((resolve) => this.proc.once("exit", resolve));
    this.lines = readline.createInterface({ input: this.proc.stdout })[Symbol.asyncIterator]();
  }

  async nextLine() {
    const { value, done } = await this.lines.next();
    if (done) {
      throw new Error("the test SMTP server ended");
    }
    return value;
  }

  // A settings record for the server's account; `changes` override.
  account(changes = {}) {
    return accountOf(this.info, changes);
  }

  // [{ mail_from, rcpt_tos, data (Buffer) }] received so far.
  async mails() {
    this.proc.stdin.write("mails\n");
    return JSON.parse(await this.nextLine()).map((m) => ({ ...m, data: Buffer.from(m.data, "base64") }));
  }

  async stop() {
    this.proc.stdin.end();
    await this.exited;
  }
}

module.exports = { SmtpServer, accountOf };
