# Writes OUTPUT, a C++ source that defines tarsen::cli::screenImages: the name
# and bytes of each file of NAMES (separated by commas) in DIRECTORY, so that
# the program carries its own screen images.
#   cmake -DDIRECTORY=... -DNAMES=a,b -DOUTPUT=... -P EmbedFiles.cmake
string(REPLACE "," ";" names "${NAMES}")
list(LENGTH names count)
set(text "// Made at build time from the screen images; do not edit.\n")
string(APPEND text "#include \"cli/commands/ScreenImages.h\"\n\nnamespace tarsen::cli {\nnamespace {\n")
set(index 0)
set(entries "")
foreach(name ${names})
  file(READ "${DIRECTORY}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line, each as a character literal.
  string(REPEAT "[0-9a-f][0-9a-f]" 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  string(APPEND text "constexpr char image${index}[${size}] = {\n${bytes}};\n")
  string(APPEND entries "    EmbeddedFile{\"${name}\", {image${index}, sizeof image${index}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "}  // namespace\n\n")
string(APPEND text "const std::array<EmbeddedFile, ScreenImageCount> screenImages{{\n${entries}}};\n\n")
string(APPEND text "}  // namespace tarsen::cli\n")
file(WRITE "${OUTPUT}" "${text}")
