#!/bin/sh
# Cross-builds the Windows program's libraries as static libraries from
# Debian's own source packages, with Debian's mingw-w64 toolchain, and
# prints the prefix that holds them.
#
# Each file in recipes/ names one source package and its pinned version and
# builds it into $PREFIX; they run in the order of their names. The prefix
# is cached outside the clone under a name made of a hash of everything
# that shapes it (this script, the toolchain files, the recipes, the mingw
# compiler's version and the versions of the Debian packages copied into
# the prefix as they are), so a changed recipe or an upgraded package
# builds afresh and an unchanged one costs nothing. Sources
# come through a private APT_CONFIG with deb-src lines of its own; the
# machine's /etc/apt is never touched.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cache=${PROTEGGIPDF_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/proteggipdf}
key=$( (cat "$here/deps.sh" "$here/env.sh" "$top/cmake/mingw-w64.cmake" \
           "$here"/recipes/*.sh
         x86_64-w64-mingw32-g++-posix --version
         dpkg-query -W -f '${Package} ${Version}\n' libz-mingw-w64-dev \
           nlohmann-json3-dev libkainjow-mustache-dev googletest) |
       sha256sum | cut -c1-16)
prefix=$cache/mingw-$key
# One build of a prefix at a time: a second run (another build, a test)
# waits for the first, then finds the prefix complete. The recipes do not
# inherit the lock, so that no server they leave behind holds it.
mkdir -p "$cache"
exec 9> "$prefix.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src" "$prefix"

# deb-src lines for the suites the machine's own sources name.
cat > "$work/apt/sources.list" <<SOURCES
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
cat > "$work/apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$work/apt/sources.list";
Dir::Etc::sourceparts "$work/apt/none";
Dir::State::Lists "$work/apt/lists";
Dir::Cache "$work/apt/cache";
CONF
export APT_CONFIG="$work/apt/apt.conf"
apt-get update -qq >&2

export PREFIX="$prefix" TOP="$top"
for recipe in "$here"/recipes/*.sh; do
  name=$(basename "$recipe" .sh)
  log="$work/$name.log"
  echo "== windows deps: $name" >&2
  if ! (
      . "$here/env.sh"
      . "$recipe"
      mkdir -p "$work/src/$name"
      cd "$work/src/$name"
      if [ -n "${source:-}" ]; then
        apt-get source -qq "$source=$version"
        cd "$(find . -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      fi
      build
    ) > "$log" 2>&1 9>&-; then
    tail -n 60 "$log" >&2
    echo "windows deps: $name failed; whole log: $log" >&2
    exit 1
  fi
done

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
