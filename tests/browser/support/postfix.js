// Postfix with Dovecot's login, delivering into Maildirs, for the page's
// tests: support/postfix_server.py as a child process, asked over its stdin
// for what each mailbox holds. Root only, in a network namespace of the
// test's own (tests/support/root_network.sh): Postfix listens on fixed ports.

const { spawn } = require("node:child_process");
const path = require("node:path");
const readline = require("node:readline");
const { accountOf } = require("./smtp.js");

class PostfixServer {
  // `mailboxes`: the local parts that get a mailbox; `sizeLimit`: the
  // server's message size limit in bytes (1 MB when not given).
  static async start(mailboxes, { sizeLimit } = {}) {
    const args = [path.join(__dirname, "postfix_server.py"), ...(sizeLimit ? ["--size-limit", String(sizeLimit)] : []), ...mailboxes];
    const server = new PostfixServer(spawn("/usr/bin/python3", args, { stdio: ["pipe", "pipe", "inherit"] }));
    server.info = JSON.parse(await server.nextLine());
    return server;
  }

  constructor(proc) {
    this.proc = proc;
    this.exited = new Promise((resolve) => proc.once("exit", resolve));
    this.lines = readline.createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
  }

  async nextLine() {
    const { value, done } = await this.lines.next();
    if (done) {
      throw new Error("the Postfix server ended");
    }
    return value;
  }

  address(localPart) {
    return `${localPart}@${this.info.domain}`;
  }

  // A settings record for the server's account over STARTTLS.
  account(changes = {}) {
    return accountOf(this.info, changes);
  }

  // { localPart: [{ message_id, subject, to, text, attachments: [{ filename,
  // data (Buffer) }] }] }, once everything accepted has been delivered.
  async mails() {
    this.proc.stdin.write("mails\n");
    const boxes = JSON.parse(await this.nextLine());
    for (const messages of Object.values(boxes)) {
      for (const message of messages) {
        message.attachments = message.attachments.map((a) => ({ ...a, data: Buffer.from(a.data, "base64") }));
      }
    }
    return boxes;
  }

  async stop() {
    this.proc.stdin.end();
    await this.exited;
  }
}

module.exports = { PostfixServer };
