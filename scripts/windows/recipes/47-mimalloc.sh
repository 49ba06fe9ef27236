# mimalloc, the program's allocator: the static library, which the
# program's operator new and delete call (on Windows it cannot replace the
# C runtime's malloc, so it does not try); no tests, no shared library.
source=mimalloc
version=2.0.9+ds-2
build() {
  cmake_build -DMI_BUILD_SHARED=OFF -DMI_BUILD_OBJECT=OFF -DMI_BUILD_TESTS=OFF \
              -DMI_OVERRIDE=OFF -DMI_INSTALL_TOPLEVEL=ON
}
