# Puts the style, the programs' scripts and the page's script into the page's template.
#   TEMPLATE STYLE SCRIPTS KEMFORGE_JS KEMCHECK_JS VERSION OUTPUT
# SCRIPTS lists the page's script files, separated by ",", in the order they run: each holds
# one module object, and they share one function scope, so that the page adds nothing to the
# window but what it gives on purpose.
cmake_minimum_required(VERSION 3.20)  # "@NAME@" is text here, not a variable
string(REPLACE "," ";" scripts "${SCRIPTS}")
set(script "(() => {\n\"use strict\";\n")
foreach(file IN LISTS scripts)
  file(READ "${file}" text)
  string(APPEND script "\n${text}")
endforeach()
string(APPEND script "})();\n")
file(WRITE "${OUTPUT}.script" "${script}")
set(SCRIPT "${OUTPUT}.script")
file(READ "${TEMPLATE}" page)
foreach(part IN ITEMS STYLE SCRIPT KEMFORGE_JS KEMCHECK_JS)
  file(READ "${${part}}" text)
  # Inside a script element only "</script" could end it early.
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "@${part}@" "${text}" page "${page}")
endforeach()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
