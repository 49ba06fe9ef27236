# GoogleTest and GoogleMock, static, for the unit tests' Windows build. The
# version is the one of the machine's libgtest-dev. On Windows gtest locks
# with the system's own primitives rather than winpthreads.
source=googletest
version=1.12.1-0.2
build() {
  cmake_build -Dgtest_disable_pthreads=ON
}
