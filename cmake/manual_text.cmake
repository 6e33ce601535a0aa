# A manual page as plain ASCII text, without the overstrikes of bold and underlined words:
#   cmake -DGROFF=groff -DPAGE=man/kemcheck.1 -DTEXT=kemcheck.1.txt -P manual_text.cmake
get_filename_component(folder "${TEXT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou -rHY=0 "${PAGE}"
                OUTPUT_FILE "${TEXT}.new" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "groff could not format ${PAGE}")
endif()
file(RENAME "${TEXT}.new" "${TEXT}")
