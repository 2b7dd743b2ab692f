# Cross-building the Windows programs with MinGW-w64 (64-bit, POSIX threads:
# std::thread and std::mutex need them). Executables are linked statically,
# so nothing but Windows' own DLLs is needed beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TVI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TVI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TVI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TVI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TVI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages built for Windows come in through CMAKE_PREFIX_PATH (the build
# folder's own pugixml and GoogleTest), which is searched before the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# No time stamp in the PE header, so that a program built twice from the
# same sources is the same file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
# Windows 7 and later: the API level of the calls the file layer makes.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
