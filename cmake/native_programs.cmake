# Brings up to date the native programs the page's tests compare the page with: kemforge and
# kemcheck of the same sources, built by the host's compiler, so that the web preset needs no
# build made before it. They are the dev build's where the source tree has one (it is kept up
# to date anyway, and CI has it), else a build of their own in NATIVE_BUILD; either way they are
# copied to PROGRAMS, where the tests take them.
#   cmake -DSOURCE_DIR=... -DNATIVE_BUILD=... -DPROGRAMS=... -P native_programs.cmake
set(build "${SOURCE_DIR}/build/dev")
if(NOT EXISTS "${build}/CMakeCache.txt")
  set(build "${NATIVE_BUILD}")
  # Configured without the page a shell may name for the packages: this build packs nothing.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KEMFORGE_PAGE
                          ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}"
                          -DCMAKE_BUILD_TYPE=Release -DKEMFORGE_BUILD_TESTS=OFF
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The native programs the page is compared with could not be configured "
                        "in ${build}: the host's compiler (g++) and nlohmann-json3-dev are needed.")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" --target kemforge kemcheck
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The native programs the page is compared with could not be built in ${build}.")
endif()
file(MAKE_DIRECTORY "${PROGRAMS}")
foreach(program IN ITEMS kemforge kemcheck)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${build}/src/${program}" "${PROGRAMS}/"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
