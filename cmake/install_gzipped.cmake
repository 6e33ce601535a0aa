# Installs a text file gzipped (a manual page, the changelog), as Debian packages and man(1)
# expect. Runs at install time, so that the documentation folder a text names is the one this
# installation uses: `cmake --install --prefix X` and the packages (under /usr) each name theirs.
#   GZ_SOURCE       the text as written; it names /usr/share/doc/kemforge where it names the docs
#   GZ_NAME         the installed name, without .gz
#   GZ_DESTINATION  the folder, relative to the prefix (share/man/man1)
#   GZ_DOCDIR       the documentation folder, relative to the prefix or absolute
#   GZ_WORK         a scratch folder in the build tree
file(READ "${GZ_SOURCE}" text)
if(IS_ABSOLUTE "${GZ_DOCDIR}")
  set(docdir "${GZ_DOCDIR}")
else()
  set(docdir "${CMAKE_INSTALL_PREFIX}/${GZ_DOCDIR}")
endif()
string(REPLACE "/usr/share/doc/kemforge" "${docdir}" text "${text}")
file(MAKE_DIRECTORY "${GZ_WORK}")
file(WRITE "${GZ_WORK}/${GZ_NAME}" "${text}")
# -n: no name or time stamp in the gzip header, so the same text gives the same bytes.
execute_process(COMMAND gzip -9nf "${GZ_WORK}/${GZ_NAME}" RESULT_VARIABLE gzip_failed)
if(gzip_failed)
  message(FATAL_ERROR "gzip could not compress ${GZ_NAME}")
endif()
file(INSTALL "${GZ_WORK}/${GZ_NAME}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${GZ_DESTINATION}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
