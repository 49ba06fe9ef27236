// Our tokens against the reference implementation in python3-cryptography,
// both ways: Python opens what we seal, and we open what Python seals.
#include <cstdio>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "settings/fernet.h"

namespace {

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Runs a Python snippet; its arguments are hex or base64url only, so they
// pass through the shell unchanged in single quotes (an empty one
// included). Returns the first line it prints.
std::string python(const std::string& code, std::initializer_list<std::string> args = {}) {
  std::string command = "/usr/bin/python3 -c '" + code + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char line[1024] = "";
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  std::string out = got ? line : "";
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return status == 0 ? out : "python failed: " + out;
}

const char kDecrypt[] =
    "import sys; from cryptography.fernet import Fernet; "
    "print(Fernet(sys.argv[1].encode()).decrypt(sys.argv[2].encode()).hex())";
const char kEncrypt[] =
    "import sys; from cryptography.fernet import Fernet; "
    "print(Fernet(sys.argv[1].encode()).encrypt(bytes.fromhex(sys.argv[2])).decode())";

const std::string kPasswords[] = {
    "",
    std::string(15, 'a'),
    std::string(16, 'b'),
    std::string(31, 'c'),
    std::string(32, 'd'),
    "Citt\u00e0 d\u2019\u00e9t\u00e9 \U0001F512 \u00fc\u00df",
};

}  // namespace

TEST(FernetInterop, PythonOpensOurTokens) {
  const std::string key = Fernet::generate_key();
  const Fernet fernet(key);
  for (const std::string& password : kPasswords) {
    const std::string token = fernet.encrypt(password);
    EXPECT_EQ(python(kDecrypt, {key, token}), hex(password)) << token;
  }
}

TEST(FernetInterop, WeOpenPythonTokens) {
  const std::string key = python(
      "from cryptography.fernet import Fernet; "
      "print(Fernet.generate_key().decode())");
  const Fernet fernet(key);
  for (const std::string& password : kPasswords) {
    const std::string token = python(kEncrypt, {key, hex(password)});
    const size_t length = password.size() < 16 ? 100 : password.size() < 32 ? 120 : 140;
    EXPECT_EQ(token.size(), length) << token;
    EXPECT_EQ(fernet.decrypt(token), password) << token;
  }
}
