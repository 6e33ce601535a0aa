# Run by cpack after it made the ZIP: gives every entry one time, so that two ZIPs of one commit
# are the same bytes, entry times included. The time is SOURCE_DATE_EPOCH where it is set, else
# that of the commit the sources are at, else the first moment a ZIP entry can hold.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${CPACK_KEMFORGE_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE git_failed)
  if(git_failed OR NOT epoch MATCHES "^[0-9]+$")
    set(epoch 315532800)  # 1980-01-01
  endif()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CPACK_KEMFORGE_PYTHON}"
                          "${CPACK_KEMFORGE_SOURCE_DIR}/cmake/zip_times.py" "${package}" "${epoch}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not give the entries of ${package} the time ${epoch}")
  endif()
endforeach()
