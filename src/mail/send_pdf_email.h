// The mail step of a protect request: the protected PDF by e-mail and,
// when the settings ask for it, the password e-mail, over one SMTP session.
//
// Runs on the thread of its protect request; reads the settings afresh and
// shares nothing with other requests.
#pragma once

#include <string>

// Throws the first failure with its own text, after closing the session if
// one is open; what was sent before stays sent. Nothing is retried.
void send_pdf_email(const std::string& pdf, const std::string& encrypted_filename,
                    const std::string& recipient, const std::string& password);
