# Native build: unit tests under AddressSanitizer and UBSan, and libFuzzer targets.
set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(target vantrel_portable bench_portable gtest gtest_main)
  target_compile_options(${target} PRIVATE ${SANITIZE})
endforeach()

file(GLOB UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
foreach(source ${UNIT_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE bench_portable gtest_main)
  target_compile_options(${name} PRIVATE ${SANITIZE})
  target_link_options(${name} PRIVATE ${SANITIZE})
  target_compile_definitions(${name} PRIVATE SHARED_DATA_DIR="${SHARED_DATA_DIR}")
  vantrel_warnings(${name})
  add_test(NAME unit.${name} COMMAND ${name})
endforeach()

# Each fuzz target gets a short run as a test; FUZZ_SECONDS makes it longer.
set(FUZZ_SECONDS 15 CACHE STRING "Seconds per fuzz target in the test run")
file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_TARGETS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE vantrel_portable)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  vantrel_warnings(${name})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${FUZZ_SECONDS} -max_len=4096 -print_final_stats=0 ${corpus})
endforeach()

# The CDDB test server and its check against a real CDDB client.
add_subdirectory(tests/cddb_server)
