// Who got the PDF e-mail, from what the program reports (the addresses the
// server took it for, X-Mail-Sent-To, and those it refused, X-Mail-Refused)
// and the recipients as typed. The Cc of the settings is not in the form:
// the addresses the e-mail went to beyond the typed ones are it.

import { addressOf } from "./addresses.js";

const key = (address) => addressOf(address).toLowerCase();

// { to, copies }: `to`, the typed recipients that the server did not
// refuse, as typed; `copies`, the other addresses it went to.
export function pdfRecipients(typed, sentTo, refused) {
  const refusedKeys = new Set(refused.map(key));
  const typedKeys = new Set(typed.map(key));
  return {
    to: typed.filter((a) => !refusedKeys.has(key(a))),
    copies: sentTo.filter((a) => !typedKeys.has(key(a))),
  };
}
