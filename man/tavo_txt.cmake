# Renders the man page as TAVO.TXT: plain ASCII (no bold, underline or overstrike), ragged
# right, no hyphenation (a message split by a hyphen could not be found in it), lines of at
# most 80 columns, trailing blanks removed.
# Usage: cmake -DGROFF=groff -DPAGE=tavo.1 -DOUTPUT=TAVO.TXT -P tavo_txt.cmake
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 -rLL=78n -rcR=1 -ww ${here}/tavo_txt.tmac ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} (${result}): ${warnings}")
endif()
string(REGEX REPLACE "[ ]+\n" "\n" text "${text}")
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REGEX REPLACE "^\n+" "" text "${text}")
if(NOT text MATCHES "^[\n -~]*$")
  message(FATAL_ERROR "TAVO.TXT would hold bytes other than printable ASCII")
endif()
string(REPLACE "\n" ";" lines "${text}")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER 80)
    message(FATAL_ERROR "TAVO.TXT would have a line of ${length} columns: ${line}")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
