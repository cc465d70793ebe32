# The browser build's libraries: imported targets over the static libraries that
# scripts/web-deps.sh built with Emscripten (COREFALL_WEB_DEPS), linked by file path so that
# Emscripten never swaps in its downloading ports.
set(COREFALL_WEB_DEPS "" CACHE PATH "Folder printed by scripts/web-deps.sh")
if(NOT EXISTS "${COREFALL_WEB_DEPS}/prefix/lib/libSDL2.a")
  message(FATAL_ERROR "COREFALL_WEB_DEPS must name the folder scripts/web-deps.sh built (got '${COREFALL_WEB_DEPS}')")
endif()
set(_web "${COREFALL_WEB_DEPS}/prefix")

function(corefall_web_lib name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${_web}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

corefall_web_lib(pugixml::pugixml libpugixml.a "${_web}/include")
corefall_web_lib(SDL2::SDL2 libSDL2.a "${_web}/include/SDL2")
corefall_web_lib(corefall_web_freetype libfreetype.a "${_web}/include/freetype2")
corefall_web_lib(SDL2_ttf::SDL2_ttf libSDL2_ttf.a "${_web}/include/SDL2")
set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES corefall_web_freetype)
corefall_web_lib(SDL2_mixer::SDL2_mixer libSDL2_mixer.a "${_web}/include/SDL2")

# nlohmann/json is headers only: the system's copy, on its own include path (never all of /usr/include).
find_path(COREFALL_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY "${COREFALL_NLOHMANN_INCLUDE}/nlohmann" DESTINATION "${CMAKE_BINARY_DIR}/web-include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/web-include")

# No threads in the page; exceptions are caught as on the desktop (a bad level number, a bad file),
# through WebAssembly's own exception handling: with Emscripten's JavaScript form every call that
# may throw goes out to a JavaScript wrapper and back (the module was 34 KB larger gzipped, and its
# start-up slower). Coroutines hand over to each other by tail call (every current browser has both).
add_compile_options(-fwasm-exceptions -mtail-call)
add_link_options(-fwasm-exceptions -mtail-call)
# Optimised across files at the link: the page's module is about 40 KB smaller gzipped and starts
# a little faster.
add_compile_options(-flto)
add_link_options(-flto)

# The code the first frame runs through is optimised for speed. A page's module starts out in the
# browser's baseline compiler, which inlines nothing itself, and Emscripten's -Os also turns off
# the compiler's inlining (INLINING_LIMIT): every small helper of a pixel loop is then a call.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/art_raster.cpp ${CMAKE_SOURCE_DIR}/src/presentation/art_catalog.cpp
  ${CMAKE_SOURCE_DIR}/src/presentation/art_map.cpp ${CMAKE_SOURCE_DIR}/src/levels/level_file.cpp
  ${CMAKE_SOURCE_DIR}/src/app/renderer.cpp ${CMAKE_SOURCE_DIR}/src/presentation/sound_catalog.cpp
  ${CMAKE_SOURCE_DIR}/src/presentation/music_synth.cpp
  PROPERTIES COMPILE_OPTIONS "-O2;-sINLINING_LIMIT=0")

# The page's fonts, cut to the characters the game's texts use (scripts/font_subset.py with
# Debian's fontTools); cut again whenever a source or data file changes.
find_program(COREFALL_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(COREFALL_SYSTEM_FONTS /usr/share/fonts/truetype/dejavu)
set(COREFALL_CUT_FONTS "${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf" "${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf")
file(GLOB_RECURSE _font_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/data/*.xml)
add_custom_command(OUTPUT ${COREFALL_CUT_FONTS}
  COMMAND ${COREFALL_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/font_subset.py --out ${CMAKE_BINARY_DIR}/fonts
    ${COREFALL_SYSTEM_FONTS}/DejaVuSans.ttf ${COREFALL_SYSTEM_FONTS}/DejaVuSans-Bold.ttf
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/font_subset.py ${_font_texts}
  COMMENT "Cutting the page's fonts to the game's characters" VERBATIM)
add_custom_target(corefall_web_fonts DEPENDS ${COREFALL_CUT_FONTS})

# The page's game: corefall.js and corefall.wasm, the level file and the fonts embedded (the cut
# fonts where the game looks for the system ones).
function(corefall_web_executable target)
  set(fonts ${COREFALL_SYSTEM_FONTS})
  set(cut ${CMAKE_BINARY_DIR}/fonts)
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web -sMIN_WEBGL_VERSION=1
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_corefall_state_json,_corefall_http_done
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8
    "--js-library=${CMAKE_SOURCE_DIR}/web/library_corefall.js"
    "--embed-file=${CMAKE_SOURCE_DIR}/data/levels.xml@/data/levels.xml"
    "--embed-file=${cut}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "--embed-file=${cut}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(${target} corefall_web_fonts)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/data/levels.xml"
    "${CMAKE_SOURCE_DIR}/web/library_corefall.js" ${COREFALL_CUT_FONTS})
endfunction()

# The floor the page's first game frame is measured against (web/floor.cpp): the same page with a
# module that only opens the game's SDL window and clears it; make web puts it in build/web-floor/.
function(corefall_web_floor target)
  target_link_libraries(${target} PRIVATE SDL2::SDL2)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=1
    "--js-library=${CMAKE_SOURCE_DIR}/web/library_corefall.js")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME corefall SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/floor)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/library_corefall.js")
endfunction()
