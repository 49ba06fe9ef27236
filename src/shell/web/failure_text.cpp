#include "shell/web/failure_text.h"

#include <new>

#include <Poco/Exception.h>

#include "shell/web/reply.h"

FailureWords failure_words(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& own) {
    return {own.what(), own.reason};
  } catch (const std::bad_alloc&) {
    return {kNotEnoughMemoryText, "memory"};
  } catch (const std::exception& other) {
    return {failure_text(other), ""};
  } catch (...) {
    return {"", ""};
  }
}

std::string failure_text(const std::exception& failure) {
  const auto* poco = dynamic_cast<const Poco::Exception*>(&failure);
  return poco ? poco->displayText() : std::string(failure.what());
}
