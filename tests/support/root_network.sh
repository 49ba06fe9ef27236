#!/bin/sh
# Runs a command in a network namespace of its own, as the machine's root:
# for a test whose server must start as root (Postfix) and listen on fixed
# ports. Without root the command runs as it is, and such a test skips
# itself, saying why.
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
