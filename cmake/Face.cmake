# The face that text falls back to where the system offers neither Arial nor a face with its
# metrics: Liberation Sans Regular 2.0 or later (SIL Open Font License; its licence goes beside a
# program that carries it), from the file the system keeps. Older Liberation Sans (1.x, Debian's
# fonts-liberation) has the same family name and metrics but other glyphs, so it is refused.
# The file, first found first: -DBRASTELON_FACE=FILE when given, else the newest that fontconfig
# lists for "Liberation Sans:style=Regular", else Debian's fonts-liberation2 path.
#   -DBRASTELON_BUILT_IN_FACE=ON (the default): the program carries a copy of the file.
#   -DBRASTELON_BUILT_IN_FACE=OFF: it opens the file where it was found (a distribution's
#                                  package that depends on the face's own package).
# Sets BRASTELON_FACE_FILE, and BRASTELON_FACE_ASSET (the copy to embed, or empty).
option(BRASTELON_BUILT_IN_FACE "Build a copy of Liberation Sans Regular into the program" ON)
set(BRASTELON_FACE "" CACHE FILEPATH
    "Liberation Sans Regular 2.0 or later, the face text falls back to (empty: the newest that fontconfig lists)")
set(debian_face /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf)
# fontconfig's fontversion is the font's revision in 16.16 fixed point: 2.0 is 131072.
set(newest_old_face 131071)
find_program(BRASTELON_FC_LIST fc-list)
find_program(BRASTELON_FC_SCAN fc-scan)

set(candidates)
set(asked "")
if(BRASTELON_FACE)
  list(APPEND candidates ${BRASTELON_FACE})
else()
  if(BRASTELON_FC_LIST)
    execute_process(COMMAND ${BRASTELON_FC_LIST} -f "%{fontversion}|%{file}\n" "Liberation Sans:style=Regular"
                    OUTPUT_VARIABLE listed ERROR_QUIET)
    string(REPLACE "\n" ";" listed "${listed}")
    set(best_version -1)
    set(best "")
    foreach(entry IN LISTS listed)
      if(entry MATCHES "^([0-9]+)\\|(.+)$" AND CMAKE_MATCH_1 GREATER best_version)
        set(best_version ${CMAKE_MATCH_1})
        set(best ${CMAKE_MATCH_2})
      endif()
    endforeach()
    set(asked "fontconfig lists for \"Liberation Sans:style=Regular\": '${listed}'\n")
    list(APPEND candidates ${best})
  else()
    set(asked "fc-list is missing (Debian package fontconfig)\n")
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
    execute_process(COMMAND ${BRASTELON_FC_SCAN} -f "%{family[0]}|%{style[0]}|%{fontversion}" ${candidate}
                    OUTPUT_VARIABLE face ERROR_QUIET)
    if(NOT face MATCHES "^Liberation Sans\\|Regular\\|([0-9]+)$")
      list(APPEND refused "${candidate}: the face is '${face}', not 'Liberation Sans|Regular'")
      continue()
    endif()
    if(CMAKE_MATCH_1 LESS_EQUAL newest_old_face)
      list(APPEND refused "${candidate}: Liberation Sans before 2.0 (fontversion ${CMAKE_MATCH_1})")
      continue()
    endif()
  endif()
  if(candidate MATCHES "[\"\\\\]")
    list(APPEND refused "${candidate}: a quote or backslash in the path")
    continue()
  endif()
  set(found ${candidate})
  break()
endforeach()
if(NOT found)
  list(JOIN refused "\n  " refused)
  message(FATAL_ERROR "Liberation Sans Regular 2.0 or later, the face text falls back to, was not found:\n  ${refused}\n${asked}"
    "Install it (Debian: apt install fonts-liberation2 fontconfig), or name the file with -DBRASTELON_FACE=FILE.")
endif()
set(BRASTELON_FACE_FILE ${found})
if(BRASTELON_BUILT_IN_FACE)
  message(STATUS "The face built into the program: ${BRASTELON_FACE_FILE}")
  # Under the name the program looks it up by, whatever the system calls the file.
  set(BRASTELON_FACE_ASSET ${CMAKE_BINARY_DIR}/generated/LiberationSans-Regular.ttf)
  configure_file(${BRASTELON_FACE_FILE} ${BRASTELON_FACE_ASSET} COPYONLY)
else()
  message(STATUS "The face the program opens: ${BRASTELON_FACE_FILE}")
  set(BRASTELON_FACE_ASSET "")
endif()
