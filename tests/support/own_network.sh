#!/bin/sh
# Runs a command as root of a user and network namespace of its own: a test
# that must listen on a port below 1024 can, without the machine's root and
# without meeting anything else that listens on the machine.
exec unshare --map-root-user --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
