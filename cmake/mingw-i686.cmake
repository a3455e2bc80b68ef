# Cross-build for 32-bit Windows with Debian's MinGW-w64 (i686, posix thread
# model: the kernel's std::mutex needs it). The DLLs and programs link the
# GCC runtime, the C++ library and winpthreads statically, so they need only
# the system DLLs (KERNEL32, msvcrt) besides each other.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PICT_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PICT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PICT_MINGW_PREFIX}-windres)
find_program(PICT_DLLTOOL ${PICT_MINGW_PREFIX}-dlltool REQUIRED)
find_program(PICT_OBJDUMP ${PICT_MINGW_PREFIX}-objdump REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${PICT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
