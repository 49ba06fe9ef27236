# Script mode (cmake -P): writes OUTPUT, a C++ file that defines
# embedded_resources() with every file under ROOT/<name> for each name in
# NAMES (comma-separated), by its path relative to ROOT, and a hash over all
# paths and contents. The file is rewritten only when its text changes.
string(REPLACE "," ";" names "${NAMES}")
set(files)
foreach(name IN LISTS names)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/${name}/*")
  list(APPEND files ${found})
endforeach()
list(SORT files)

string(REPEAT "[0-9a-f]" 32 line)
set(arrays "")
set(entries "")
set(digest "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${ROOT}/${file}" hex HEX)
  file(SHA256 "${ROOT}/${file}" file_hash)
  string(APPEND digest "${file}\n${file_hash}\n")
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # 16 bytes a line; a final 0 keeps the array non-empty for an empty file.
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char file_${index}[] = {\n${bytes}0};\n")
  string(REPLACE "\\" "\\\\" literal "${file}")
  string(REPLACE "\"" "\\\"" literal "${literal}")
  string(APPEND entries
         "      {\"${literal}\", {reinterpret_cast<const char*>(file_${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(SHA256 hash "${digest}")
string(SUBSTRING "${hash}" 0 16 hash)

file(WRITE "${OUTPUT}.new"
"// Generated at build time from ${NAMES} by cmake/generate_resources.cmake.
#include \"shell/resource_bundle.h\"

namespace {
${arrays}}  // namespace

const ResourceBundle& embedded_resources() {
  static const ResourceBundle bundle{
    \"${hash}\",
    {
${entries}    }};
  return bundle;
}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
