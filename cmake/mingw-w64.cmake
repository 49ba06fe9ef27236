# Cross-building for Windows x86-64 with Debian's mingw-w64 toolchain. The
# -posix compilers, because the -win32 ones lack std::thread and std::mutex.
# The environment's MINGW_DEPS names the prefix of the cross-built
# libraries (scripts/windows/deps.sh prints it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH $ENV{MINGW_DEPS} /usr/x86_64-w64-mingw32)
# pkg-config sees only the cross-built libraries, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} $ENV{MINGW_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A full path: POCO runs the message compiler as a custom command, which
# would take a bare name for a file of its source tree.
find_program(CMAKE_MC_COMPILER x86_64-w64-mingw32-windmc REQUIRED)
# Static libraries only: an import library (.dll.a) would tie the program
# to a DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
