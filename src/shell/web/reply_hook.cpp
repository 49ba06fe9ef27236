#include "shell/web/reply_hook.h"

void add_header(Reply& reply) {
  reply.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
  reply.set_header("Pragma", "no-cache");
  reply.set_header("Expires", "0");
  // A browser must take each reply as the type it is labelled with, never
  // guess (an upload's bytes shown as a page would run as this site).
  reply.set_header("X-Content-Type-Options", "nosniff");
}
