# GMime: the program composes its e-mails and reads address lists with it.
# The static library, its headers and gmime-3.0.pc; no crypto (GpgME), no
# IDN, no documentation, tests, tools, introspection or Vala bindings.
source=gmime
version=3.2.13+dfsg-2
build() {
  # mingw-w64 has no iconv; GLib's own converters (on the Windows API) take
  # its place, for GMime's sources and for the programs that include
  # GMime's headers, which include <iconv.h>.
  cat > "$PREFIX/include/iconv.h" <<'ICONV'
/* iconv on Windows through GLib's converters, which GLib implements on
 * the Windows API. Safe from any thread, as GLib's are, one descriptor per
 * thread at a time. */
#ifndef MINGW_GLIB_ICONV_H
#define MINGW_GLIB_ICONV_H
#include <stddef.h>
#include <glib.h>
typedef GIConv iconv_t;
static inline iconv_t iconv_open(const char *to, const char *from)
{
  return g_iconv_open(to, from);
}
static inline size_t iconv(iconv_t cd, char **in, size_t *in_left,
                           char **out, size_t *out_left)
{
  return g_iconv(cd, in, in_left, out, out_left);
}
static inline int iconv_close(iconv_t cd)
{
  return g_iconv_close(cd);
}
#endif
ICONV

  # The source comes without its generated configure script (and, as
  # Debian's build knows, without the ChangeLog automake insists on), and
  # it asks for gtk-doc: the documentation is not built, so a check that
  # turns it off and a gtk-doc.make that only starts EXTRA_DIST stand in.
  cat > m4/gtk-doc.m4 <<'M4'
AC_DEFUN([GTK_DOC_CHECK], [
  enable_gtk_doc=no
  AM_CONDITIONAL([GTK_DOC_BUILD_HTML], [false])
  AM_CONDITIONAL([GTK_DOC_BUILD_PDF], [false])
  AM_CONDITIONAL([GTK_DOC_USE_LIBTOOL], [false])
  AM_CONDITIONAL([GTK_DOC_USE_REBASE], [false])
])
M4
  touch ChangeLog
  echo 'EXTRA_DIST =' > gtk-doc.make
  GTKDOCIZE=true autoreconf -fi

  # iconv_open is the inline function above, which the link check cannot
  # see; the charset names' formats are GMime's defaults (its probe would
  # have to run on the target).
  ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
              --disable-crypto --without-libidn \
              --disable-introspection --disable-vala \
              PKG_CONFIG="pkg-config --static" \
              ac_cv_func_iconv_open=yes ac_cv_have_iconv_detect_h=no
  make -C util -j "$JOBS"
  make -C gmime -j "$JOBS" libgmime-3.0.la
  make -C gmime install-libLTLIBRARIES install-gmimeincludeHEADERS
  make install-pkgconfigDATA
}
