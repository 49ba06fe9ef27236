#!/bin/sh
# Proves the GMime chain of the Windows libraries (GMime, GLib, libintl,
# PCRE2, libffi, zlib, iconv through GLib): a small console program linked
# statically against the prefix parses an address list, with encoded words
# in UTF-8 and ISO-8859-1, and prints it back under Wine.
# Usage: check-gmime.sh [prefix]   (default: the one deps.sh prints)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:-$("$here/deps.sh")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/addresses.c" <<'C'
#include <gmime/gmime.h>
#include <stdio.h>

int main(void)
{
  g_mime_init();
  InternetAddressList *list = internet_address_list_parse(NULL,
      "Mario Rossi <mario@example.it>, =?UTF-8?Q?Jos=C3=A8?= <jose@example.com>, "
      "=?ISO-8859-1?Q?Jos=E8_Bianchi?= <jb@example.it>, anna@example.org");
  if (list == NULL)
    return 1;
  char *text = internet_address_list_to_string(list, NULL, FALSE);
  printf("%d: %s\n", internet_address_list_length(list), text);
  g_free(text);
  g_object_unref(list);
  g_mime_shutdown();
  return 0;
}
C
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=
x86_64-w64-mingw32-gcc-posix -static -o "$work/addresses.exe" "$work/addresses.c" \
  $(pkg-config --static --cflags --libs gmime-3.0)

expected='4: Mario Rossi <mario@example.it>, Josè <jose@example.com>, Josè Bianchi <jb@example.it>, anna@example.org'
actual=$(WINEDEBUG=-all wine "$work/addresses.exe" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
  echo "GMime under Wine printed: $actual" >&2
  echo "expected:                 $expected" >&2
  exit 1
fi
echo "GMime for Windows parses an address list under Wine"
