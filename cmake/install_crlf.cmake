# Installs a text file with CR LF line ends, as Windows editors expect them.
#   CRLF_SOURCE       the text, with LF line ends
#   CRLF_NAME         the name it is installed as
#   CRLF_DESTINATION  the folder, relative to the prefix
#   CRLF_WORK         a scratch folder in the build tree
set(name "${CRLF_NAME}")
file(READ "${CRLF_SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(MAKE_DIRECTORY "${CRLF_WORK}")
file(WRITE "${CRLF_WORK}/${name}" "${text}")
file(INSTALL "${CRLF_WORK}/${name}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${CRLF_DESTINATION}")
