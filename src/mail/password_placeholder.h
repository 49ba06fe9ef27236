// The text of the password e-mail: the placeholder replaced by the password.
//
// Pure function; safe on any thread.
#pragma once

#include <string>

// `body` with every "{password}" replaced by `password`, in one pass from
// left to right: the inserted password is never searched again.
std::string insert_password(const std::string& body, const std::string& password);
