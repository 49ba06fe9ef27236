# nlohmann-json and kainjow-mustache: header-only, so Debian's own -dev
# packages serve as they are; copied into the prefix (with nlohmann-json's
# CMake package, which finds its headers relative to itself) because the
# cross-build looks nowhere else.
build() {
  mkdir -p "$PREFIX/include" "$PREFIX/share/cmake"
  cp -r /usr/include/nlohmann /usr/include/kainjow "$PREFIX/include/"
  cp -r /usr/share/cmake/nlohmann_json "$PREFIX/share/cmake/"
}
