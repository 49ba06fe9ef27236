# GLib: glib, gobject, gmodule, gthread and gio, which GMime is built on.
# Static libraries, headers and .pc files only: its tools, tests, manuals
# and translations are neither built nor installed (it still calls libintl,
# which returns its messages untranslated).
source=glib2.0
version=2.74.6-2+deb12u9
build() {
  # Meson runs its checks' test programs under Wine, in a Wine prefix of
  # the build's own; without Mono and Gecko, which would ask to be installed.
  export WINEPREFIX="$PWD/_wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cat > cross.ini <<CROSS
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$WINDRES'
pkgconfig = 'pkg-config'
exe_wrapper = 'wine'

[properties]
pkg_config_libdir = '$PREFIX/lib/pkgconfig'

[built-in options]
c_args = ['-I$PREFIX/include']
cpp_args = ['-I$PREFIX/include']
c_link_args = ['-L$PREFIX/lib']
cpp_link_args = ['-L$PREFIX/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  meson setup _build --cross-file cross.ini --prefix="$PREFIX" --libdir=lib \
        --buildtype=release --default-library=static --wrap-mode=nodownload \
        -Dtests=false -Dinstalled_tests=false -Dman=false -Dgtk_doc=false \
        -Dnls=disabled -Dlibelf=disabled -Dsysprof=disabled \
        -Dxattr=false -Dselinux=disabled -Dlibmount=disabled \
        -Ddtrace=false -Dsystemtap=false
  # The checks are done: let the Wine prefix's server end before its
  # folder goes with the build tree.
  wineserver -w
  meson compile -C _build -j "$JOBS" \
        glib-2.0 gmodule-2.0 gobject-2.0 gthread-2.0 gio-2.0
  meson install -C _build --no-rebuild --tags devel
}
