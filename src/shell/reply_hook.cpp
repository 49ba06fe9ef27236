#include "shell/reply_hook.h"

void add_header(Reply& reply) {
  reply.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
  reply.set_header("Pragma", "no-cache");
  reply.set_header("Expires", "0");
}
