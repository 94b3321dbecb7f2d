# brastelon_embed_assets(OUTPUT FACE_FILE FILE...): writes OUTPUT, a C++ source that carries the
# files inside the program (kEmbeddedFiles, platform/base/embedded_assets.h) and names FACE_FILE
# (kSystemFaceFile: the system's face that the program opens, empty when it carries its own).
#
# The assembler puts each file's bytes in (.incbin), so nothing built for the target runs during
# the build, which may be a cross build. The sizes are read here, and CMake runs again when a
# file changes; the object is built again too (OBJECT_DEPENDS), since a compiler's list of
# dependencies does not name the files of an .incbin (another folder that compiles OUTPUT sets
# OBJECT_DEPENDS there: source properties belong to a folder).
function(brastelon_embed_assets output face_file)
  set(asm "")
  set(table "")
  set(index 0)
  foreach(file IN LISTS ARGN)
    if(file MATCHES "[\"\\\\]")
      message(FATAL_ERROR "An asset's path holds a quote or a backslash, which the assembler's .incbin cannot take: ${file}")
    endif()
    get_filename_component(name ${file} NAME)
    file(SIZE ${file} size)
    set(symbol brastelon_asset_${index})
    # One spare byte after each file keeps an empty file a real object.
    string(APPEND asm
      "__asm__(\".section .rodata.brastelon_assets,\\\"a\\\",%progbits\\n\"\n"
      "        \".balign 16\\n\"\n"
      "        \".globl ${symbol}\\n\"\n"
      "        \".hidden ${symbol}\\n\"\n"
      "        \".type ${symbol}, %object\\n\"\n"
      "        \"${symbol}:\\n\"\n"
      "        \".incbin \\\"${file}\\\"\\n\"\n"
      "        \".byte 0\\n\"\n"
      "        \".size ${symbol}, . - ${symbol}\\n\"\n"
      "        \".previous\\n\");\n"
      "extern \"C\" const unsigned char ${symbol}[];\n")
    string(APPEND table "  {\"${name}\", ${symbol}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT
"// Made by cmake/EmbedAssets.cmake from the assets folder; do not edit.
#include \"platform/base/embedded_assets.h\"

${asm}
namespace brastelon {

const EmbeddedFile kEmbeddedFiles[] = {
${table}  {nullptr, nullptr, 0}};

const char* const kSystemFaceFile = \"${face_file}\";

}  // namespace brastelon
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  set_source_files_properties(${output} PROPERTIES OBJECT_DEPENDS "${ARGN}")
endfunction()
