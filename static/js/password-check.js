// The program's verdict on a password: the page keeps no rule of its own and
// asks the program (POST /check_password), which applies the rule it applies
// to every upload. The password goes nowhere else and is never kept here.

import { postJson } from "./api.js";

// What checkPassword answers for a request that its signal called off.
export const SUPERSEDED = Symbol("superseded");

// The verdict on `password` as { refusal, answered }: `refusal` is the
// program's Italian sentence of what to change, or null when it takes the
// password; `answered` is false when no answer came (the program ended or
// cannot be reached, or a reply that is no status reply), and `refusal` is
// then null, so that the page claims no rule it was not told: the upload
// itself then fails and says why. SUPERSEDED when `signal` aborted.
export async function checkPassword(password, signal) {
  const reply = await postJson("/check_password", { password }, signal);
  if (reply.aborted) {
    return SUPERSEDED;
  }
  if (!reply.fromProgram) {
    return { refusal: null, answered: false };
  }
  return { refusal: reply.status === "success" ? null : reply.message, answered: true };
}
