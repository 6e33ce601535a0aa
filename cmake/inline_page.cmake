# Puts the style, the programs' scripts and the page's script into the page's template.
#   TEMPLATE STYLE SCRIPT KEMFORGE_JS KEMCHECK_JS VERSION OUTPUT
cmake_minimum_required(VERSION 3.20)  # "@NAME@" is text here, not a variable
file(READ "${TEMPLATE}" page)
foreach(part IN ITEMS STYLE SCRIPT KEMFORGE_JS KEMCHECK_JS)
  file(READ "${${part}}" text)
  # Inside a script element only "</script" could end it early.
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "@${part}@" "${text}" page "${page}")
endforeach()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
