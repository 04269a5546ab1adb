# Writes a C++ source that holds a text file as a NUL-terminated character
# array, so the text ships inside the executable.
#
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DHEADER=dir/x.h -DNAMESPACE=ns
#         -DFUNCTION=name -P embed_text.cmake
#
# The function `const char* NAME()` returns the text.
foreach(var INPUT OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_text.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
set(text "// Made by the build from ${input_name}; edit that file instead.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {

const unsigned char kText[] = {
    ${bytes}0x00};

}  // namespace

const char* ${FUNCTION}() {
    return reinterpret_cast<const char*>(kText);
}

}  // namespace ${NAMESPACE}
")

# Only a changed text touches the output (no needless rebuilds).
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${text}" @ONLY)
