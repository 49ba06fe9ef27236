#include "protect/encrypt_pdf.h"

#include <exception>

#include <Poco/Exception.h>

#include "mail/send_pdf_email.h"
#include "protect/download_reply.h"
#include "protect/encrypted_filename.h"
#include "protect/local_save.h"
#include "protect/pdf_protect.h"
#include "protect/protect_form.h"
#include "shell/dirs.h"
#include "shell/file_system.h"

namespace {

Reply check_failed(const std::string& message) { return status_reply("error", message); }

// Every step of the request; each failure is thrown to the boundary below.
Reply protect(Request& request) {
  FormBody body;  // the form as it came; the upload's content lies in it
  ProtectRequest protect = read_protect_form(request, body);
  if (!protect.pdf_file) return check_failed("Nessun file PDF caricato.");
  if (!is_set(protect.password)) return check_failed("La password è obbligatoria.");

  protect.output_pdf = protect_pdf(protect.pdf_file->content, *protect.password);
  // The upload is no longer needed: give its memory back before the save,
  // the mail step and the reply.
  protect.pdf_file->content = {};
  FormBody().swap(body);
  protect.encrypted_filename = encrypted_filename(protect.pdf_file->filename);

  if (protect.save_local && is_set(protect.dest_folder)) {
    FileSystem& fs = local_file_system();
    // A relative folder would be read against the working directory.
    if (!is_absolute_path(*protect.dest_folder) || !fs.is_directory(*protect.dest_folder))
      return check_failed("La cartella di destinazione non è valida.");
    protect.final_path = join_path(*protect.dest_folder, protect.encrypted_filename);
    save_file(fs, protect.final_path, protect.output_pdf);
  }

  if (protect.send_email && is_set(protect.recipient))
    send_pdf_email(protect.output_pdf, protect.encrypted_filename, *protect.recipient,
                   *protect.password);

  return pdf_download(std::move(protect.output_pdf), protect.encrypted_filename);
}

Reply failed(const std::string& text) { return status_reply("error", text, 500); }

}  // namespace

Reply encrypt_pdf(Request& request) {
  try {
    return protect(request);
  } catch (const Poco::Exception& e) {
    return failed(e.displayText());  // what() holds only the exception's class name
  } catch (const std::exception& e) {
    return failed(e.what());
  } catch (...) {
    return failed("");
  }
}
