#include "shell/web/failure_text.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include <Poco/Exception.h>

#include "shell/web/reply.h"
#include "shell/web/request.h"

namespace {

// As the program's own failure types derive from the base.
struct BusyServer : Failure {
  BusyServer() : Failure("Il server è occupato.", "temporary") {}
};

}  // namespace

TEST(FailureWords, EachKindOfException) {
  struct Case {
    std::exception_ptr failure;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {std::make_exception_ptr(Failure("Il PDF è già protetto.", "encrypted_upload")),
       "Il PDF è già protetto.", "encrypted_upload"},
      {std::make_exception_ptr(Failure("Solo il testo.")), "Solo il testo.", ""},
      {std::make_exception_ptr(BusyServer()), "Il server è occupato.", "temporary"},
      {std::make_exception_ptr(std::bad_alloc()), kNotEnoughMemoryText, "memory"},
      {std::make_exception_ptr(std::bad_array_new_length()), kNotEnoughMemoryText, "memory"},
      // POCO's what() is only the class name; its display text tells the case.
      {std::make_exception_ptr(Poco::FileNotFoundException("/tmp/x")), "File not found: /tmp/x",
       ""},
      {std::make_exception_ptr(std::runtime_error("Connessione rifiutata")),
       "Connessione rifiutata", ""},
      {std::make_exception_ptr(HttpError{400}), "", ""},
      {std::make_exception_ptr(42), "", ""},
  };
  for (const Case& c : cases) {
    const FailureWords words = failure_words(c.failure);
    EXPECT_EQ(words.text, c.text);
    EXPECT_EQ(words.reason, c.reason) << c.text;
  }
}
