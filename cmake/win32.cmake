# Win32 build: the plug-in DLL, the test bench, the host tool and the Wine tests.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
# What ships carries no link time, so that a commit builds to the same bytes.
set(NO_LINK_TIME -Wl,--no-insert-timestamp)
set(SYSTEM_LIBS ws2_32 wsock32 winhttp gdi32 user32 advapi32 kernel32)

collect_sources(WIN32_SOURCES "win32/")
# The entry point belongs to the DLL alone, not to the test programs that link the glue.
set(DLL_MAIN_SOURCE ${CMAKE_SOURCE_DIR}/src/host/win32/dll_main.cpp)
list(REMOVE_ITEM WIN32_SOURCES ${DLL_MAIN_SOURCE})
# What portable code takes from the system goes into the portable library: SHA-1
# from the crypto API (where the native build has nettle) for the disc id, the
# lock over the system's own (where the native build has std::mutex), and the
# thread's number (the system's thread id).
set(PORTABLE_SYSTEM_SOURCES ${CMAKE_SOURCE_DIR}/src/disc/win32/sha1_digest.cpp
                            ${CMAKE_SOURCE_DIR}/src/common/win32/lock.cpp
                            ${CMAKE_SOURCE_DIR}/src/common/win32/thread_id.cpp)
list(REMOVE_ITEM WIN32_SOURCES ${PORTABLE_SYSTEM_SOURCES})
target_sources(vantrel_portable PRIVATE ${PORTABLE_SYSTEM_SOURCES})
target_link_libraries(vantrel_portable PUBLIC advapi32)
file(GLOB RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/resources/*.rc)

# The glue as a library, so that Wine tests can link the same code the DLL has.
add_library(vantrel_win32 STATIC ${WIN32_SOURCES})
target_link_libraries(vantrel_win32 PUBLIC vantrel_portable ${SYSTEM_LIBS})
vantrel_warnings(vantrel_win32)

if(VANTREL_PLUGIN_ONLY)
  add_library(in_Vantrel SHARED ${CMAKE_SOURCE_DIR}/src/host/win32/export.def ${DLL_MAIN_SOURCE} ${RESOURCE_FILES})
  set_target_properties(in_Vantrel PROPERTIES PREFIX "" OUTPUT_NAME in_Vantrel
                        RUNTIME_OUTPUT_DIRECTORY ${VANTREL_PLUGIN_DIR})
  target_link_libraries(in_Vantrel PRIVATE -Wl,--whole-archive vantrel_win32 -Wl,--no-whole-archive
                        vantrel_portable ${SYSTEM_LIBS})
  vantrel_warnings(in_Vantrel)
  # A base of its own instead of one the linker derives from the output's path, which
  # would differ between build folders (Windows moves the DLL wherever it likes anyway).
  target_link_options(in_Vantrel PRIVATE ${STATIC_RUNTIME} ${NO_LINK_TIME} -Wl,--image-base=0x62B00000
                      -Wl,--exclude-all-symbols)
  return()
endif()

# The DLL from the same sources on the win32 thread model, built beside this tree
# into its bin/ whenever this tree is built.
include(ExternalProject)
set(PLUGIN_DLL ${CMAKE_BINARY_DIR}/bin/in_Vantrel.dll)
set(plugin_jobs)
if(DEFINED ENV{VANTREL_JOBS})
  set(plugin_jobs -j $ENV{VANTREL_JOBS})
endif()
ExternalProject_Add(in_Vantrel
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/plugin
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686-plugin.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DVANTREL_PLUGIN_ONLY=ON
             -DVANTREL_PLUGIN_DIR=${CMAKE_BINARY_DIR}/bin
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target in_Vantrel ${plugin_jobs}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${PLUGIN_DLL})

file(GLOB BENCH_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/bench/win32/*.cpp)
# The bench's MS-JIS from code page 932 stands where the native build has iconv:
# in the portable bench, whose sheet reader needs it.
set(MS_JIS_SOURCE ${CMAKE_SOURCE_DIR}/tools/bench/win32/ms_jis_text.cpp)
list(REMOVE_ITEM BENCH_WIN32_SOURCES ${MS_JIS_SOURCE})
target_sources(bench_portable PRIVATE ${MS_JIS_SOURCE})
add_library(bench_win32 STATIC ${BENCH_WIN32_SOURCES})
target_link_libraries(bench_win32 PUBLIC bench_portable vantrel_win32 ${SYSTEM_LIBS})
# The stand-in servers' scripts are found in the source tree.
target_compile_definitions(bench_win32 PRIVATE VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
vantrel_warnings(bench_win32)

file(GLOB TEST_SUPPORT_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/win32/*.cpp)
add_library(test_support_win32 STATIC ${TEST_SUPPORT_WIN32_SOURCES})
target_link_libraries(test_support_win32 PUBLIC test_support_portable bench_win32)
target_compile_definitions(test_support_win32 PRIVATE VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
vantrel_warnings(test_support_win32)

add_subdirectory(tools/bench/aspi)

add_subdirectory(bench)

file(GLOB HOST_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
add_executable(vantrel-host ${HOST_TOOL_SOURCES})
# shell32: the command line in UTF-16, split as the C runtime splits it.
target_link_libraries(vantrel-host PRIVATE bench_win32 shell32)
target_link_options(vantrel-host PRIVATE ${STATIC_RUNTIME} ${NO_LINK_TIME})
add_dependencies(vantrel-host in_Vantrel)
vantrel_warnings(vantrel-host)
# The demo's CDDB server, beside the tool that starts it: the CDDB test server with the demo
# disc's record alone (a script picks up the records below its own folder); and the
# AccurateRip stand-in, to which the tool gives the demo disc's record.
set(DEMO_SERVER_DIR ${CMAKE_BINARY_DIR}/bin/demo-server)
configure_file(${CMAKE_SOURCE_DIR}/tests/cddb_server/cddb_server.py ${DEMO_SERVER_DIR}/cddb_server.py COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/tests/accuraterip_server/accuraterip_server.py
               ${DEMO_SERVER_DIR}/accuraterip_server.py COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/tests/support/loopback_standin.py ${DEMO_SERVER_DIR}/loopback_standin.py COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/tests/cddb_server/records/misc/vantrel-demo_23009605.xmcd
               ${DEMO_SERVER_DIR}/records/misc/vantrel-demo_23009605.xmcd COPYONLY)

# The release that ./run package writes: the setup program, the zip and their
# checksums. The guide takes the name, version and address of project() and the
# line ends Notepad shows. The test command makes a release of its own in the
# build tree, checks what it holds and installs it under Wine.
# The licence and the changes get those line ends too; the programs go in
# without their debugging symbols, which the build's own copies keep.
set(RELEASE_GUIDE ${CMAKE_BINARY_DIR}/release/guide.txt)
configure_file(${CMAKE_SOURCE_DIR}/docs/guide.txt.in ${RELEASE_GUIDE} @ONLY NEWLINE_STYLE CRLF)
set(RELEASE_LICENSE ${CMAKE_BINARY_DIR}/release/LICENSE.txt)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${RELEASE_LICENSE} @ONLY NEWLINE_STYLE CRLF)
set(RELEASE_CHANGES ${CMAKE_BINARY_DIR}/release/CHANGES.txt)
configure_file(${CMAKE_SOURCE_DIR}/CHANGES ${RELEASE_CHANGES} @ONLY NEWLINE_STYLE CRLF)
set(RELEASE_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where ./run package writes the release")
string(TOLOWER "${PROJECT_NAME}-${PROJECT_VERSION}" RELEASE_BASE_NAME)
function(release_command out out_dir stage_dir)
  set(${out} python3 ${CMAKE_SOURCE_DIR}/cmake/release_archive.py
      --name=${PROJECT_NAME} --version=${PROJECT_VERSION} --url=${PROJECT_HOMEPAGE_URL}
      --mail=${PROJECT_CONTACT_EMAIL}
      --dll=${PLUGIN_DLL} --host=$<TARGET_FILE:vantrel-host> --guide=${RELEASE_GUIDE}
      --license=${RELEASE_LICENSE} --changes=${RELEASE_CHANGES} --strip=${CMAKE_STRIP}
      --nsis-script=${CMAKE_SOURCE_DIR}/installer/setup.nsi --source-dir=${CMAKE_SOURCE_DIR}
      --stage-dir=${stage_dir} --out-dir=${out_dir} PARENT_SCOPE)
endfunction()
release_command(make_release ${RELEASE_DIR} ${CMAKE_BINARY_DIR}/release/stage)
add_custom_target(release_archive COMMAND ${make_release} VERBATIM)
add_dependencies(release_archive in_Vantrel vantrel-host)

set(TEST_RELEASE_DIR ${CMAKE_BINARY_DIR}/release-test)
release_command(make_test_release ${TEST_RELEASE_DIR} ${TEST_RELEASE_DIR}/stage)
add_test(NAME package.make_archive COMMAND ${make_test_release})
add_test(NAME package.archive_contents
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/package/check_release_archive.py
                 ${TEST_RELEASE_DIR} ${PLUGIN_DLL} $<TARGET_FILE:vantrel-host> ${PROJECT_VERSION}
                 "${PROJECT_CONTACT_LINE}" -- ${make_test_release})
set_tests_properties(package.make_archive PROPERTIES FIXTURES_SETUP release_archive)
set_tests_properties(package.archive_contents PROPERTIES FIXTURES_REQUIRED release_archive)

# Programs whose results depend on the ANSI code page run once under each of these. Wine
# takes a process's code page from its locale, and needs no locale installed for it.
set(CODE_PAGE_TESTS ansi_text_test cddb_characters_test cd_text_names_test sheet_text_test extended_file_info_test)
set(CODE_PAGES 1252 1251 932)
set(LOCALE_OF_CODE_PAGE_1252 en_US.UTF-8)
set(LOCALE_OF_CODE_PAGE_1251 ru_RU.UTF-8)
set(LOCALE_OF_CODE_PAGE_932 ja_JP.UTF-8)

file(GLOB WINE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*_test.cpp)
foreach(source ${WINE_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE test_support_win32 gtest_main)
  target_link_options(${name} PRIVATE ${STATIC_RUNTIME})
  target_compile_definitions(${name} PRIVATE SHARED_DATA_DIR="${SHARED_DATA_DIR}")
  add_dependencies(${name} in_Vantrel)
  vantrel_warnings(${name})
  if(name IN_LIST CODE_PAGE_TESTS)
    foreach(code_page ${CODE_PAGES})
      add_test(NAME wine.${name}.cp${code_page} COMMAND ${name})
      set_tests_properties(wine.${name}.cp${code_page} PROPERTIES
                           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                           ENVIRONMENT "VANTREL_BUILD_DIR=${CMAKE_BINARY_DIR};VANTREL_WINE_LOCALE=${LOCALE_OF_CODE_PAGE_${code_page}};VANTREL_EXPECT_ACP=${code_page}")
    endforeach()
  else()
    add_test(NAME wine.${name} COMMAND ${name})
    set_tests_properties(wine.${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                         ENVIRONMENT "VANTREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endforeach()
include(${CMAKE_SOURCE_DIR}/tests/wine/local_disc_db.cmake)
# The writer test runs the host tool's writer itself.
target_sources(tool_writer_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/host/tool_output.cpp
               ${CMAKE_SOURCE_DIR}/tools/host/output_text.cpp)
target_include_directories(tool_writer_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/host)
# The label test sets the Wine prefix's DPI for programs of its own: no other
# test may start meanwhile.
set_tests_properties(wine.dialog_labels_test PROPERTIES RUN_SERIAL TRUE)
# The setup program under test is the one the package test makes.
set_property(TEST wine.setup_program_test APPEND PROPERTY
             ENVIRONMENT "VANTREL_SETUP_PROGRAM=${TEST_RELEASE_DIR}/${RELEASE_BASE_NAME}-setup.exe")
set_property(TEST wine.setup_program_test PROPERTY FIXTURES_REQUIRED release_archive)

# The README's demo typed into a terminal: ./run demo under a pseudo-terminal, bounded in time,
# and a Ctrl-C into it. It runs alone: ./run demo waits for the prefix's Wine processes to end,
# which other tests' programs would keep alive, and it writes cdplayer.ini and bin/demo.wav.
add_test(NAME terminal.demo
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/terminal/demo_terminal_test.py ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR})
set_tests_properties(terminal.demo PROPERTIES RUN_SERIAL TRUE TIMEOUT 900
                     ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
