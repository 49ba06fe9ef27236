# The Debian packages the libraries build on, for the program's build and
# the fuzz build alike.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# The Windows program is one executable that needs nothing installed: every
# library comes static from MINGW_DEPS (cmake/mingw-w64.cmake), pkg-config
# names the libraries that those need in turn, and the compiler's own
# runtime (libgcc, libstdc++, winpthread) is linked in as well.
if(WIN32)
  # Again here: CMake's Windows platform files, read after the toolchain
  # file, put .dll.a first, and an import library ties the program to a DLL.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  set(PKG_CONFIG_ARGN --static)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  # qpdf's CMake package names its libraries bare (jpeg, z).
  link_directories($ENV{MINGW_DEPS}/lib)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

find_package(Threads REQUIRED)
find_package(Poco REQUIRED COMPONENTS Foundation Net Util)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(qpdf REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBIDN REQUIRED IMPORTED_TARGET libidn)

# Platform files come in pairs, name_posix.cpp and name_windows.cpp; a
# library lists name_${PLATFORM}.cpp.
if(WIN32)
  set(PLATFORM windows)
else()
  set(PLATFORM posix)
endif()
