# Read by cpack as it packs: the maintainer from DEBFULLNAME and DEBEMAIL as they are now, when
# the configured maintainer came from the environment's defaults and not from the setting.
if("$ENV{DEBEMAIL}" STREQUAL "" OR
   NOT CPACK_DEBIAN_PACKAGE_MAINTAINER STREQUAL CPACK_KEMFORGE_CONFIGURED_MAINTAINER)
  return()
endif()
if("$ENV{DEBFULLNAME}" STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBEMAIL}")
else()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
