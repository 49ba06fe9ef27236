// encrypt_pdf: the handler of POST /encrypt, the protect request.
//
// Runs on the request's thread; everything it holds belongs to that request.
// Takes no lock of its own besides the shutdown hold-off of the local save.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// Reads the form, protects the uploaded PDF with the form's password, saves
// it into `dest_folder` when asked, and answers with it as a download, which
// says `X-Limits-Kept: yes` when the upload's author had limited it. The
// three checks answer with an error status reply and HTTP 200 (a refused
// owner password with "field": "owner_password" besides); any failure
// answers with an error status reply carrying the failure's text and HTTP 500.
// The download and a failure after the mail step began both carry its
// headers (add_mail_headers in download_reply.h).
Reply encrypt_pdf(Request& request);
