# Installs a text file with CR LF line ends, as Windows editors expect them.
#   CRLF_SOURCE       the text, with LF line ends
#   CRLF_NAME         the name it is installed as
#   CRLF_DESTINATION  the folder, relative to the prefix
#   CRLF_WORK         a scratch folder in the build tree
#   CRLF_LOCAL_PATHS  when set, the places of a Debian install that the text names are those
#                     of the folder the text is installed in: the documents beside the
#                     programs, the licences in the licenses folder
set(name "${CRLF_NAME}")
file(READ "${CRLF_SOURCE}" text)
if(CRLF_LOCAL_PATHS)
  string(REPLACE "/usr/share/doc/kemforge/codes/" "codes\\" text "${text}")
  string(REPLACE "/usr/share/doc/kemforge/examples/" "examples\\" text "${text}")
  string(REPLACE "/usr/share/doc/kemforge/" "" text "${text}")
  string(REGEX REPLACE "/usr/share/common-licenses/([A-Za-z0-9+-]+(\\.[0-9]+)*)"
                       "common-licenses\\\\\\1.txt" text "${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(MAKE_DIRECTORY "${CRLF_WORK}")
file(WRITE "${CRLF_WORK}/${name}" "${text}")
file(INSTALL "${CRLF_WORK}/${name}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${CRLF_DESTINATION}")
