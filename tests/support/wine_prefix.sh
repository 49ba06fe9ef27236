#!/bin/sh
# Makes the Wine prefix $WINEPREFIX afresh for one test run. A wine server
# left from an earlier run may live in another network namespace, where the
# program's sockets would be made, so it is ended first; the next wine
# command starts one here.
set -eu
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
wineboot -i
wineserver -w
