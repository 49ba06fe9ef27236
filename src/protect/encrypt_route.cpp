#include "protect/encrypt_route.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "mail/send_pdf_email.h"
#include "protect/download_reply.h"
#include "protect/encrypted_filename.h"
#include "protect/local_save.h"
#include "protect/memory_budget.h"
#include "protect/password_rule.h"
#include "protect/pdf_protect.h"
#include "protect/permissions.h"
#include "protect/protect_form.h"
#include "settings/is_set.h"
#include "shell/os/file_system.h"
#include "shell/web/failure_text.h"

namespace {

Reply check_failed(const std::string& message) { return status_reply("error", message); }

// A refusal of the owner password: `field` tells the page to show it at that
// field, since only another owner password (or none) helps.
Reply owner_password_failed(const std::string& message) {
  return json_reply({{"status", "error"}, {"message", message}, {"field", "owner_password"}});
}

// The refusal of the owner password, if any. It keeps to the opening
// password's rule, and it must differ from the opening password: equal, it
// would lift the limits for everyone who can open the file.
std::optional<std::string> owner_password_problem(const ProtectRequest& protect) {
  if (!is_set(protect.owner_password)) return std::nullopt;
  if (*protect.owner_password == *protect.password)
    return "La password del proprietario deve essere diversa dalla password di apertura, "
           "altrimenti chi apre il file può togliere i limiti.";
  return password_refusal(*protect.owner_password);
}

// Where a failure came, for the page to say what was done and what not:
// "protect" (anything before the save), "save", "mail" (nothing of the mail
// accepted), "password_mail" (the PDF e-mail accepted, the password e-mail
// not).
using Step = const char*;

// The failure's reply; its reason, when it has one, names a case that the
// page words on its own (a message too large, a refusal for now, ...).
Reply failed(Step step, const FailureWords& words) {
  nlohmann::ordered_json body = {{"status", "error"}, {"message", words.text}, {"step", step}};
  if (!words.reason.empty()) body["reason"] = words.reason;
  return json_reply(body, 500);
}

// The download of the protected copy, made as it is sent: the upload (in
// `body`) and the PDF library's reading of it are held until the reply has
// gone, and the copy never is whole.
Reply download_as_written(FormBody body, PdfProtection pdf, const std::string& filename) {
  struct Work {
    FormBody body;
    PdfProtection pdf;  // reads from `body`: goes first
  };
  auto work = std::make_shared<Work>(Work{std::move(body), std::move(pdf)});
  Reply reply = pdf_download({}, filename);
  if (work->pdf.author_limited()) reply.set_header("X-Limits-Kept", "yes");
  // What cannot be written fails as any protect does, while nothing of the
  // download has gone (a damaged object that only the writing reaches).
  reply.make_body = [work](ByteSink& out) {
    try {
      work->pdf.write(out);
    } catch (...) {
      throw ReplyInstead{failed("protect", failure_words(std::current_exception()))};
    }
  };
  return reply;
}

// Every step of the request; each failure is thrown to the boundary below,
// with `step` naming the step it came from and `receipt` what the mail step
// did before it.
Reply protect(Request& request, Step& step, MailReceipt& receipt) {
  // This request's share of the memory all of them share; the download's
  // reply carries it until it has been sent.
  const auto claim = std::make_shared<MemoryClaim>();
  FormBody body;  // the form as it came; the upload's content lies in it
  ProtectRequest protect = read_protect_form(request, body, *claim);
  if (!protect.pdf_file) return check_failed("Nessun file PDF caricato.");
  if (!is_set(protect.password)) return check_failed("La password è obbligatoria.");
  if (const auto refusal = password_refusal(*protect.password)) return check_failed(*refusal);
  const PermissionsChoice chosen = chosen_permissions(protect);
  if (chosen.refusal) return check_failed(*chosen.refusal);
  if (const auto problem = owner_password_problem(protect)) return owner_password_failed(*problem);

  std::optional<PdfProtection> pdf;
  try {
    pdf.emplace(protect.pdf_file->content, *protect.password,
                ProtectChoices{chosen.permissions, protect.owner_password.value_or("")});
  } catch (const OwnerPasswordRefused& refused) {
    return owner_password_failed(failure_text(refused));
  }
  protect.encrypted_filename = encrypted_filename(protect.pdf_file->filename);
  const bool save = protect.save_local && is_set(protect.dest_folder);
  const bool mail = protect.send_email && is_set(protect.recipient);
  if (!save && !mail) {
    Reply reply = download_as_written(std::move(body), std::move(*pdf), protect.encrypted_filename);
    reply.holds = claim;
    return reply;
  }

  // The save and the mail step need the copy whole.
  const bool author_limited = pdf->author_limited();
  protect.output_pdf = write_whole(*pdf);
  // The upload is no longer needed: give its memory back before the save,
  // the mail step and the reply.
  pdf.reset();
  protect.pdf_file->content = {};
  FormBody().swap(body);
  // What stays is the protected copy: the mail step encodes it as it sends
  // (mail/message_stream.h), and the reply then sends it.
  claim->keep_only(protect.output_pdf.size());

  if (save) {
    step = "save";
    if (!save_into_folder(local_file_system(), *protect.dest_folder, protect.encrypted_filename,
                          protect.output_pdf))
      return check_failed("La cartella di destinazione non è valida.");
  }

  if (mail) {
    step = "mail";
    try {
      send_pdf_email(protect.output_pdf, protect.encrypted_filename, *protect.recipient,
                     *protect.password, protect.mail_overrides, receipt);
    } catch (...) {
      // The recipient has the PDF: the failure is the password e-mail's.
      if (receipt.pdf_sent) step = "password_mail";
      throw;
    }
  }

  Reply reply = pdf_download(std::move(protect.output_pdf), protect.encrypted_filename);
  if (author_limited) reply.set_header("X-Limits-Kept", "yes");
  reply.holds = claim;
  return reply;
}

// The reply of the request, without what the mail step reports.
Reply protect_or_fail(Request& request, Step& step, MailReceipt& receipt) {
  try {
    return protect(request, step, receipt);
  } catch (...) {
    return failed(step, failure_words(std::current_exception()));
  }
}

}  // namespace

// A failure after the PDF e-mail says, as the download does, whom the
// server took it for and whom it refused.
Reply encrypt_pdf(Request& request) {
  Step step = "protect";
  MailReceipt receipt;
  Reply reply = protect_or_fail(request, step, receipt);
  add_mail_headers(reply, receipt);
  return reply;
}
