/*
 * Copies body piece by piece into a new string, putting the password where each placeholder stood.
 */
#include "mail/password_placeholder.h"

std::string insert_password(const std::string& body, const std::string& password) {
  static const std::string placeholder = "{password}";
  std::string text;
  std::size_t from = 0;
  for (std::size_t at; (at = body.find(placeholder, from)) != std::string::npos;
       from = at + placeholder.size()) {
    text.append(body, from, at - from);
    text += password;
  }
  // The tail after the last match, or all of body when nothing matched.
  text.append(body, from, std::string::npos);
  return text;
}
