// Files compiled into the desktop programs (the shipped level file, the text fonts), so that an
// installed or copied binary needs no data folder beside it. The list is in CMakeLists.txt.
#pragma once
#include <string_view>

namespace engine {

// The bytes of the bundled file `name` ("levels.xml", "fonts/DejaVuSans.ttf"); empty when this
// build bundles no such file (the browser build reads its embedded files from paths instead).
std::string_view BundledFile(std::string_view name);

}  // namespace engine
