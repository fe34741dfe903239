# The walls between the layers, as the build has them: a probe source of one line, `#include`
# of a header by name, compiled with a layer's own include path. A layer finds the seam and
# the faces below it; it does not find another layer's inside, nor a layer above it. Each
# walled header is also compiled with the include path of the layer it belongs to, which
# must find it, so a row cannot pass on a misspelt name or a header that moved away; and a
# walled row passes only when the compiler stops at the include with "not found".

# A layer and the headers it must find.
set(tavo_layer_sees
  "tavo_app      dos.h exit_status.h bda.h machine.h video.h picklist.h window.h ui_start.h"
  "tavo_dialogs  dos.h ascii.h bda.h keyboard.h region.h video.h"
  "tavo_ui       dos.h bda.h machine.h"
  # the composition root (interpreter/, the Linux command line): its own headers, the BIOS's
  # set-up, the terminal, and DOS's faces for it
  "tavo          cmdline.h history.h bios.h terminal.h host_arguments.h completion.h hints.h host_face.h find.h boundary.h")

# A header, the layer whose own it is, and the layers that must not find it.
set(tavo_layer_walls
  # the command interpreter: nothing below it knows the Linux command line
  "hints.h           tavo           tavo_app tavo_dialogs tavo_ui tavo_dos"
  "host_arguments.h  tavo           tavo_app tavo_dialogs tavo_ui tavo_dos"
  "completion.h      tavo           tavo_app tavo_dialogs tavo_ui tavo_dos"
  # DOS's inside, its faces for the interpreter and what only the emulated DOS provides
  "names.h           tavo_dos       tavo_app tavo_dialogs tavo_ui"
  "drives.h          tavo_dos       tavo_app tavo_dialogs tavo_ui"
  "notes.h           tavo_dos       tavo_app tavo_dialogs tavo_ui"
  "host_face.h       tavo_dos       tavo_app tavo_dialogs tavo_ui"
  "find.h            tavo_dos       tavo_app tavo_dialogs tavo_ui"
  "boundary.h        tavo_dos       tavo_app tavo_dialogs tavo_ui"
  "emulated.h        tavo_dos       tavo_app tavo_dialogs tavo_ui"
  # the emulated BIOS, its inside included
  "bios.h            tavo_bios      tavo_app tavo_dialogs tavo_ui"
  "bios_internal.h   tavo_bios      tavo_app tavo_dialogs tavo_ui"
  "scan_codes.h      tavo_bios      tavo_app tavo_dialogs tavo_ui"
  # the host, the code page, the emulated platform's own tables
  "terminal.h        tavo_host      tavo_app tavo_dialogs tavo_ui"
  "handoff.h         tavo_host      tavo_app tavo_dialogs tavo_ui"
  "codepage.h        tavo_codepage  tavo_app tavo_dialogs tavo_ui"
  "large_tables.h    tavo_machine   tavo_app tavo_dialogs tavo_ui"
  # the layers above
  "cmdline.h         tavo_app       tavo_dialogs tavo_ui"
  "window.h          tavo_dialogs   tavo_ui")

# One line per probe: what is expected (finds, walled), the layer, the header, its include path.
set(tavo_layer_probes "")
macro(tavo_layer_probe expect target header)
  string(APPEND tavo_layer_probes
         "${expect}|${target}|${header}|$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,;>\n")
endmacro()
foreach(row ${tavo_layer_sees})
  string(REGEX MATCHALL "[^ ]+" words "${row}")
  list(POP_FRONT words target)
  foreach(header ${words})
    tavo_layer_probe(finds ${target} ${header})
  endforeach()
endforeach()
foreach(row ${tavo_layer_walls})
  string(REGEX MATCHALL "[^ ]+" words "${row}")
  list(POP_FRONT words header owner)
  tavo_layer_probe(finds ${owner} ${header})
  foreach(target ${words})
    tavo_layer_probe(walled ${target} ${header})
  endforeach()
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/layer_probes.txt CONTENT "${tavo_layer_probes}")

add_test(NAME layers_include_walls
         COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER}
                 -DSTANDARD=${CMAKE_CXX20_STANDARD_COMPILE_OPTION}
                 -DPROBES=${CMAKE_CURRENT_BINARY_DIR}/layer_probes.txt
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layer_probes
                 -P ${CMAKE_CURRENT_LIST_DIR}/include_walls.cmake)
set_tests_properties(layers_include_walls PROPERTIES TIMEOUT 120)

# The walls hold against a header named alone; a path in an include ("../dos/names.h",
# "dos/names.h") would step round them, so the program's sources name every header alone.
add_test(NAME layers_program_includes_by_name
         COMMAND sh -c "! grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<][^\">]*/' app ui dialogs"
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
