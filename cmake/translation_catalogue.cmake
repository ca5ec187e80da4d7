# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the program's translations (a Qt Linguist file, res/kelvorn_de.ts) and
# writes what the build needs of it beside Qt's own .qm:
#   CATALOGUE (optional): the English texts, one C++ string literal a line, in the file's order;
#   STRINGS (optional): a Windows resource script with the same texts as a string
#     table from id 1000 on, in English and in the file's language.
# cmake -DTS=... [-DCATALOGUE=...] [-DSTRINGS=... -DLANGUAGE_ID=0x07] -P translation_catalogue.cmake
file(READ ${TS} ts)
# Kept whole as list entries: no ';' or bracket of a text separates them
# (each stands in for one as a control character no text has).
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" ts "${ts}")
string(REPLACE "[" "${open}" ts "${ts}")
string(REPLACE "]" "${close}" ts "${ts}")
string(REPLACE "</message>" ";" messages "${ts}")

function(xml_text in out)
  set(s "${in}")
  string(REPLACE "${semicolon}" ";" s "${s}")
  string(REPLACE "${open}" "[" s "${s}")
  string(REPLACE "${close}" "]" s "${s}")
  string(REPLACE "&lt;" "<" s "${s}")
  string(REPLACE "&gt;" ">" s "${s}")
  string(REPLACE "&quot;" "\"" s "${s}")
  string(REPLACE "&apos;" "'" s "${s}")
  string(REPLACE "&amp;" "&" s "${s}")
  set(${out} "${s}" PARENT_SCOPE)
endfunction()

# A string literal: backslashes doubled, a quote as `quote` has it (C++: \",
# a resource script: ""), the line break as \n.
function(string_literal in quote out)
  set(s "${in}")
  string(REPLACE "\\" "\\\\" s "${s}")
  string(REPLACE "\"" "${quote}" s "${s}")
  string(REPLACE "\n" "\\n" s "${s}")
  set(${out} "\"${s}\"" PARENT_SCOPE)
endfunction()

set(catalogue "")
set(english "")
set(translated "")
set(id 1000)
foreach(message IN LISTS messages)
  if(NOT message MATCHES "<source>([^<]*)</source>")
    continue()
  endif()
  xml_text("${CMAKE_MATCH_1}" source)
  set(translation "")
  if(message MATCHES "<translation>([^<]*)</translation>")
    xml_text("${CMAKE_MATCH_1}" translation)
  endif()
  string_literal("${source}" "\\\"" source_literal)
  string(APPEND catalogue "${source_literal},\n")
  string_literal("${source}" "\"\"" source_rc)
  string(APPEND english "  ${id}, ${source_rc}\n")
  if(NOT translation STREQUAL "")
    string_literal("${translation}" "\"\"" translation_rc)
    string(APPEND translated "  ${id}, ${translation_rc}\n")
  endif()
  math(EXPR id "${id} + 1")
endforeach()

# Written only when it changed, so that what is built from it is not remade.
function(write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

if(CATALOGUE)
  write_if_changed(${CATALOGUE} "${catalogue}")
endif()
if(STRINGS)
  write_if_changed(${STRINGS} "// Made from ${TS} by cmake/translation_catalogue.cmake.
#pragma code_page(65001)
LANGUAGE 0x09, 0x01  // English
STRINGTABLE
BEGIN
${english}END

LANGUAGE ${LANGUAGE_ID}, 0x01
STRINGTABLE
BEGIN
${translated}END
")
endif()
