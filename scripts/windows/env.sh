# The cross-build environment every recipe runs in (sourced, not run).
# PREFIX is where the libraries go; TOP is the project's folder.
HOST=x86_64-w64-mingw32
JOBS=$(nproc)
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix
export AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix
export WINDRES=$HOST-windres RC=$HOST-windres STRIP=$HOST-strip
export CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib"
export CFLAGS="-O2" CXXFLAGS="-O2"
# pkg-config sees only the prefix, never the machine's own libraries.
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH=
TOOLCHAIN="$TOP/cmake/mingw-w64.cmake"
export MINGW_DEPS="$PREFIX"

# cmake_build [options]: configure, build and install a CMake project
# statically into PREFIX.
cmake_build() {
  cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build _build -j "$JOBS"
  cmake --install _build
}
