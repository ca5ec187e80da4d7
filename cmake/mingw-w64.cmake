# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building the Windows programs and tests with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64-posix: the -posix compilers have std::thread).
# Test programs run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVORN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVORN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVORN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVORN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe each: no MinGW runtime DLLs to ship beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# MinGW's GCC 12 warns -Wrestrict inside libstdc++'s own string concatenation
# ("text" + std::string) once it is inlined at -O2: a false positive of that
# compiler release (GCC bug 105329), not a fault of the code.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# zlib (package libz-mingw-w64-dev) linked into each .exe, not as zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
