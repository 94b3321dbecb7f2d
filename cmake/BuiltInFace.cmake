# The face that text falls back to where the system has neither Arial nor a face with its
# metrics: Liberation Sans Regular (SIL Open Font License; its licence goes beside the program),
# built into the program from the file the system keeps. The candidates, first found first:
# -DBRASTELON_BUILT_IN_FONT=FILE when given, else the file fontconfig names for
# "Liberation Sans:style=Regular", else Debian's fonts-liberation2 path. Each must be that face
# (fontconfig offers some other face for a name it lacks). Sets BRASTELON_BUILT_IN_FONT_FILE.
set(BRASTELON_BUILT_IN_FONT "" CACHE FILEPATH
    "Liberation Sans Regular, built into the program (empty: the one fontconfig finds)")
set(debian_face /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf)
find_program(BRASTELON_FC_MATCH fc-match)
find_program(BRASTELON_FC_SCAN fc-scan)

# face_of(FILE VAR): "family|style" of the font file (its first names), as fontconfig reads it.
function(face_of file var)
  execute_process(COMMAND ${BRASTELON_FC_SCAN} -f "%{family[0]}|%{style[0]}" ${file}
                  OUTPUT_VARIABLE face ERROR_QUIET)
  set(${var} "${face}" PARENT_SCOPE)
endfunction()

set(candidates)
set(asked "")
if(BRASTELON_BUILT_IN_FONT)
  list(APPEND candidates ${BRASTELON_BUILT_IN_FONT})
else()
  if(BRASTELON_FC_MATCH)
    execute_process(COMMAND ${BRASTELON_FC_MATCH} -f "%{file}" "Liberation Sans:style=Regular"
                    OUTPUT_VARIABLE offered ERROR_QUIET)
    set(asked "fontconfig offers for \"Liberation Sans:style=Regular\": '${offered}'\n")
    list(APPEND candidates ${offered})
  else()
    set(asked "fc-match is missing (Debian package fontconfig)\n")
  endif()
  list(APPEND candidates ${debian_face})
endif()

set(found "")
set(refused)
foreach(candidate IN LISTS candidates)
  if(NOT EXISTS ${candidate} OR IS_DIRECTORY ${candidate})
    list(APPEND refused "${candidate}: no such file")
    continue()
  endif()
  if(BRASTELON_FC_SCAN)
    face_of(${candidate} face)
    if(NOT face STREQUAL "Liberation Sans|Regular")
      list(APPEND refused "${candidate}: the face is '${face}', not 'Liberation Sans|Regular'")
      continue()
    endif()
  endif()
  set(found ${candidate})
  break()
endforeach()
if(NOT found)
  list(JOIN refused "\n  " refused)
  message(FATAL_ERROR "Liberation Sans Regular, the face built into the program, was not found:\n  ${refused}\n${asked}"
    "Install it (Debian: apt install fonts-liberation2 fontconfig), or name the file with "
    "-DBRASTELON_BUILT_IN_FONT=FILE.")
endif()
# The package build reads where it came from (for its Built-Using field).
set(BRASTELON_BUILT_IN_FONT_FILE ${found} CACHE INTERNAL "The built-in face's file")
message(STATUS "The built-in face: ${BRASTELON_BUILT_IN_FONT_FILE}")
# Under the name the program looks it up by, whatever the system calls the file.
configure_file(${BRASTELON_BUILT_IN_FONT_FILE} ${CMAKE_BINARY_DIR}/generated/LiberationSans-Regular.ttf COPYONLY)
