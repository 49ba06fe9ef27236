// Which certificate authorities the SMTP session trusts: the system's
// store, as each system keeps it, plus the PEM file that SSL_CERT_FILE
// names, when it is set. trust_store_posix.cpp holds the POSIX way,
// trust_store_windows.cpp the Windows one.
//
// Reads the environment and sets options of the one handle it is given;
// call it on the thread that owns that handle, before its first transfer.
#pragma once

#include <curl/curl.h>

// Sets the options of `curl` that name the authorities its TLS handshakes
// verify the server's certificate against.
void trust_system_store(CURL* curl);
