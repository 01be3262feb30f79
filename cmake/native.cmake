# Native build: unit tests under AddressSanitizer and UBSan, and libFuzzer targets.
# SHA-1 comes from nettle here and the lock from std::mutex; the DLL uses the
# system's crypto API and its own locks instead.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
set(PORTABLE_SYSTEM_SOURCES ${CMAKE_SOURCE_DIR}/src/disc/native/sha1_digest.cpp
                            ${CMAKE_SOURCE_DIR}/src/common/native/lock.cpp
                            ${CMAKE_SOURCE_DIR}/src/common/native/thread_id.cpp)
target_sources(vantrel_portable PRIVATE ${PORTABLE_SYSTEM_SOURCES})
target_link_libraries(vantrel_portable PUBLIC PkgConfig::NETTLE)

# The bench's MS-JIS comes from iconv here, from code page 932 on Windows.
target_sources(bench_portable PRIVATE ${CMAKE_SOURCE_DIR}/tools/bench/native/ms_jis_text.cpp)

set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(target vantrel_portable bench_portable test_support_portable gtest gtest_main)
  target_compile_options(${target} PRIVATE ${SANITIZE})
endforeach()

# The host tool's portable pieces (its text, its mistakes, its command line),
# tested natively; the Win32 build compiles them into the tool itself.
add_library(host_tool_portable STATIC ${CMAKE_SOURCE_DIR}/tools/host/output_text.cpp
            ${CMAKE_SOURCE_DIR}/tools/host/tool_mistakes.cpp ${CMAKE_SOURCE_DIR}/tools/host/time_text.cpp
            ${CMAKE_SOURCE_DIR}/tools/host/host_options.cpp)
target_include_directories(host_tool_portable PUBLIC ${CMAKE_SOURCE_DIR}/tools/host)
target_link_libraries(host_tool_portable PUBLIC vantrel_portable)
target_compile_options(host_tool_portable PRIVATE ${SANITIZE})
vantrel_warnings(host_tool_portable)

file(GLOB UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
foreach(source ${UNIT_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE test_support_portable host_tool_portable gtest_main)
  target_compile_options(${name} PRIVATE ${SANITIZE})
  target_link_options(${name} PRIVATE ${SANITIZE})
  target_compile_definitions(${name} PRIVATE SHARED_DATA_DIR="${SHARED_DATA_DIR}" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  vantrel_warnings(${name})
  add_test(NAME unit.${name} COMMAND ${name})
endforeach()

# The fuzz targets link their own build of the libraries, with libFuzzer's
# coverage instrumentation, so that they see the edges of the code they test
# and not only those of their own file. The unit tests keep the plain
# sanitizer build above.
set(FUZZ_INSTRUMENT -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_library(vantrel_portable_fuzz STATIC ${PORTABLE_SOURCES})
target_include_directories(vantrel_portable_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/src ${GENERATED_INCLUDE_DIR})
add_library(bench_portable_fuzz STATIC ${BENCH_PORTABLE_SOURCES} ${TEST_SUPPORT_PORTABLE_SOURCES}
            ${CMAKE_SOURCE_DIR}/tools/bench/native/ms_jis_text.cpp)
target_include_directories(bench_portable_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/tools/bench ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_portable_fuzz PUBLIC vantrel_portable_fuzz)
target_compile_definitions(bench_portable_fuzz PRIVATE SHARED_DATA_DIR="${SHARED_DATA_DIR}")
target_include_directories(vantrel_portable_fuzz SYSTEM PUBLIC ${JSON_INCLUDE_DIR})
target_sources(vantrel_portable_fuzz PRIVATE ${PORTABLE_SYSTEM_SOURCES})
target_link_libraries(vantrel_portable_fuzz PUBLIC PkgConfig::NETTLE)
foreach(target vantrel_portable_fuzz bench_portable_fuzz)
  target_compile_options(${target} PRIVATE ${FUZZ_INSTRUMENT})
  vantrel_warnings(${target})
endforeach()

# Each fuzz target gets a short run as a test, starting from the inputs of
# earlier campaigns in fuzz/corpus/<target>; FUZZ_SECONDS makes it longer.
# What a run finds goes to the build tree's corpus, not the repository's.
set(FUZZ_SECONDS 15 CACHE STRING "Seconds per fuzz target in the test run")
file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_TARGETS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE bench_portable_fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  vantrel_warnings(${name})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${FUZZ_SECONDS} -max_len=4096 -print_final_stats=0 ${corpus} ${seeds})
endforeach()

# The CDDB test server and its check against a real CDDB client.
add_subdirectory(tests/cddb_server)

# The MusicBrainz disc id against libdiscid, and the MusicBrainz stand-in.
add_subdirectory(tests/musicbrainz_server)

# The AccurateRip database stand-in.
add_subdirectory(tests/accuraterip_server)

# The Cover Art Archive stand-in.
add_subdirectory(tests/cover_art_server)

# Each part includes only what the table in docs/architecture.md lets it; the
# self-test breaks every rule of that table once and expects the check to see it.
add_test(NAME layout.include_direction COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-include-direction
                                               ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/docs/architecture.md)
add_test(NAME layout.include_direction_self_test
         COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-include-direction --self-test)
# The test command's closing line about the cases that skipped, counted on logs of its own.
add_test(NAME layout.skip_summary_self_test COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/skip-summary --self-test)

# The portable parts that hold state shared between threads, under
# ThreadSanitizer: builds of the portable library, the bench and the test
# support of their own,
# the tests in tests/threads, and the unit tests that run the drives' discs,
# the hung drives, the extended reads and the drives' requests under way
# from several threads at once.
set(TSAN -fsanitize=thread -fno-omit-frame-pointer)
add_library(vantrel_portable_tsan STATIC ${PORTABLE_SOURCES} ${PORTABLE_SYSTEM_SOURCES})
target_include_directories(vantrel_portable_tsan PUBLIC ${CMAKE_SOURCE_DIR}/src ${GENERATED_INCLUDE_DIR})
target_include_directories(vantrel_portable_tsan SYSTEM PUBLIC ${JSON_INCLUDE_DIR})
target_link_libraries(vantrel_portable_tsan PUBLIC PkgConfig::NETTLE)
add_library(bench_portable_tsan STATIC ${BENCH_PORTABLE_SOURCES} ${CMAKE_SOURCE_DIR}/tools/bench/native/ms_jis_text.cpp)
target_include_directories(bench_portable_tsan PUBLIC ${CMAKE_SOURCE_DIR}/tools/bench)
target_link_libraries(bench_portable_tsan PUBLIC vantrel_portable_tsan)
target_compile_definitions(bench_portable_tsan PRIVATE SHARED_DATA_DIR="${SHARED_DATA_DIR}")
add_library(test_support_tsan STATIC ${TEST_SUPPORT_PORTABLE_SOURCES})
target_include_directories(test_support_tsan PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(test_support_tsan PUBLIC bench_portable_tsan)
target_compile_definitions(test_support_tsan PRIVATE SHARED_DATA_DIR="${SHARED_DATA_DIR}")
add_library(gtest_main_tsan STATIC /usr/src/googletest/googletest/src/gtest-all.cc
                                   /usr/src/googletest/googletest/src/gtest_main.cc)
target_include_directories(gtest_main_tsan SYSTEM PUBLIC /usr/src/googletest/googletest/include
                                                         PRIVATE /usr/src/googletest/googletest)
foreach(target vantrel_portable_tsan bench_portable_tsan test_support_tsan gtest_main_tsan)
  target_compile_options(${target} PRIVATE ${TSAN})
endforeach()
vantrel_warnings(vantrel_portable_tsan)
vantrel_warnings(bench_portable_tsan)
vantrel_warnings(test_support_tsan)
file(GLOB THREAD_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/threads/*_test.cpp)
list(APPEND THREAD_TESTS ${CMAKE_SOURCE_DIR}/tests/unit/drive_discs_test.cpp ${CMAKE_SOURCE_DIR}/tests/unit/hung_drives_test.cpp
                         ${CMAKE_SOURCE_DIR}/tests/unit/extended_read_test.cpp
                         ${CMAKE_SOURCE_DIR}/tests/unit/medium_changes_test.cpp)
foreach(source ${THREAD_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(tsan_${name} ${source})
  target_link_libraries(tsan_${name} PRIVATE test_support_tsan gtest_main_tsan)
  target_compile_options(tsan_${name} PRIVATE ${TSAN})
  target_link_options(tsan_${name} PRIVATE ${TSAN})
  vantrel_warnings(tsan_${name})
  add_test(NAME tsan.${name} COMMAND tsan_${name})
  set_tests_properties(tsan.${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endforeach()
