# Cross build of in_Vantrel.dll alone, on Debian's mingw-w64 with the win32 thread
# model: its C++ runtime locks with the system's own primitives and links no threading
# runtime, which would keep records of the host's threads past an unload (see
# src/host/win32/dll_main.cpp). The test programs keep the posix thread model for
# std::thread, which this compiler's library lacks.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
