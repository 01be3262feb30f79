# Writes OUT_DIR/vantrel-VERSION.zip: the built DLL and host tool as they are,
# the user's guide, and SHA256SUMS.txt with the checksum of each of them.
# Run as a script: cmake -DDLL=... -DHOST=... -DGUIDE=... -DVERSION=...
#   -DSTAGE_DIR=... -DOUT_DIR=... -P release_archive.cmake
foreach(input DLL HOST GUIDE VERSION STAGE_DIR OUT_DIR)
  if(NOT DEFINED ${input} OR "${${input}}" STREQUAL "")
    message(FATAL_ERROR "release_archive.cmake needs -D${input}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR})
set(names)
set(sums "")
foreach(file ${DLL} ${HOST} ${GUIDE})
  get_filename_component(name ${file} NAME)
  file(COPY ${file} DESTINATION ${STAGE_DIR})
  file(SHA256 ${STAGE_DIR}/${name} hash)
  # sha256sum's layout, with the line ends Notepad shows.
  string(APPEND sums "${hash}  ${name}\r\n")
  list(APPEND names ${name})
endforeach()
file(WRITE ${STAGE_DIR}/SHA256SUMS.txt "${sums}")
list(APPEND names SHA256SUMS.txt)

# Written under another name first, so that an archive of this name is always whole.
file(MAKE_DIRECTORY ${OUT_DIR})
set(archive ${OUT_DIR}/vantrel-${VERSION}.zip)
file(REMOVE ${archive}.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive}.part --format=zip -- ${names}
                WORKING_DIRECTORY ${STAGE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${archive}.part)
  message(FATAL_ERROR "could not write ${archive}")
endif()
file(RENAME ${archive}.part ${archive})
message(STATUS "release archive: ${archive}")
