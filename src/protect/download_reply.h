// download_reply: the protected PDF as an attachment reply.
//
// Pure functions; safe on any thread.
#pragma once

#include <string>

#include "mail/send_pdf_email.h"
#include "shell/web/reply.h"

// The Content-Disposition value for `filename` (UTF-8): "attachment", an
// ASCII fallback `filename="..."` for old clients, and the exact name in
// `filename*=UTF-8''...` (RFC 6266 / RFC 5987).
std::string attachment_disposition(const std::string& filename);

// A 200 reply with `pdf` as its body (moved in, not copied), content type
// application/pdf, sent as an attachment named `filename`.
Reply pdf_download(std::string pdf, const std::string& filename);

// What the mail step reports, as headers of its reply, the download or a
// failure: X-Mail-Sent-To, the addresses that the server accepted the PDF
// e-mail for (To and Cc), and X-Mail-Refused, the refused recipients, each
// list percent-encoded (UTF-8) and joined by commas; X-Mail-Size-Limit, the
// server's SIZE limit in bytes; X-Mail-Message-Id and
// X-Password-Mail-Message-Id, the Message-ID of each e-mail that went
// ("<...@...>", as its header gives it). Each only when there is something
// to say.
void add_mail_headers(Reply& reply, const MailReceipt& receipt);
