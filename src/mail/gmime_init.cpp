#include "mail/gmime_init.h"

#include <mutex>

#include <gmime/gmime.h>

void init_gmime() {
  // g_mime_init counts its calls without a lock: one call, ever.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}
