# cdplayer.ini lives in the Windows directory of the one Wine prefix that every test
# program shares, and each process rewrites the whole file from its own cached copy: two
# programs writing it at once lose each other's records. Programs that use the test
# helpers for that file (win32/local_disc_db.h) therefore never run at the same time.
file(GLOB LOCAL_DB_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*_test.cpp)
foreach(source ${LOCAL_DB_TEST_SOURCES})
  file(STRINGS ${source} uses_local_db REGEX "#include \"win32/local_disc_db.h\"")
  get_filename_component(name ${source} NAME_WE)
  if(uses_local_db)
    # Programs run once per code page have one test per code page.
    set(runs wine.${name})
    foreach(code_page ${CODE_PAGES})
      list(APPEND runs wine.${name}.cp${code_page})
    endforeach()
    foreach(run ${runs})
      if(TEST ${run})
        set_tests_properties(${run} PROPERTIES RESOURCE_LOCK cdplayer_ini)
      endif()
    endforeach()
  endif()
endforeach()
