# Writes OUT, a C++ source that holds the bytes of INPUT as the array engine::bundled::SYMBOL
# (and SYMBOL_size), for cmake/bundled_files.cmake. A string literal of \x escapes: compilers read
# it far faster than a list of numbers (the two fonts take a tenth of a second).
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" hex HEX)
file(SIZE "${INPUT}" size)
# 64 bytes a line, then every byte as \xNN.
string(REPEAT "[0-9a-f]" 128 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
string(REPLACE "\n" "\"\n    \"" hex "${hex}")
file(WRITE "${OUT}" "// Generated from ${INPUT} by cmake/bundle_file.cmake: do not edit.
#include <cstddef>

namespace engine::bundled {
extern const char ${SYMBOL}[];
extern const std::size_t ${SYMBOL}_size;
const char ${SYMBOL}[] =
    \"${hex}\";
const std::size_t ${SYMBOL}_size = ${size};
static_assert(sizeof(${SYMBOL}) == ${size} + 1, \"the bundled file changed while it was read\");
}  // namespace engine::bundled
")
