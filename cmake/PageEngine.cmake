# The web page's engine is a second configuration of this same project, with the emscripten
# toolchain (src/platform/browser/CMakeLists.txt), built in page-engine/ by every build. Its
# script and WebAssembly and page.js are embedded into selfview as
# selfview_page_assets, with the script of a site's index.
include(ExternalProject)

find_program(SELFVIEW_EMXX em++ REQUIRED)
get_filename_component(emscriptenRoot ${SELFVIEW_EMXX} REALPATH)
get_filename_component(emscriptenRoot ${emscriptenRoot} DIRECTORY)
find_file(SELFVIEW_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
  PATHS ${emscriptenRoot}/cmake/Modules/Platform /usr/share/emscripten/cmake/Modules/Platform
  NO_DEFAULT_PATH REQUIRED)
# Emscripten's JavaScript optimiser needs acorn, which Debian keeps in its own node folder.
set(SELFVIEW_NODE_PATH /usr/share/nodejs CACHE PATH "where node finds acorn for emscripten")

set(pageEngineDir ${PROJECT_BINARY_DIR}/page-engine)
# The glyph table font/ bakes for the host's pictures, which the page draws with too.
set(SELFVIEW_VGA_FONT_CPP ${PROJECT_BINARY_DIR}/font/vga_font.cpp)
# The build command stays the generator's own, so it shares this build's parallel jobs.
ExternalProject_Add(selfview_page_engine
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${pageEngineDir}
  # The host's compiler and linker flags (CXXFLAGS, LDFLAGS: a package build's hardening, say)
  # mean nothing to WebAssembly, and some of them break its link; the page starts from none.
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${SELFVIEW_EMSCRIPTEN_TOOLCHAIN} -DCMAKE_BUILD_TYPE=MinSizeRel
    -DSELFVIEW_NODE_PATH=${SELFVIEW_NODE_PATH} -DSELFVIEW_WERROR=${SELFVIEW_WERROR}
    -DSELFVIEW_VGA_FONT_CPP=${SELFVIEW_VGA_FONT_CPP}
    -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS=
  INSTALL_COMMAND ""
  DEPENDS selfview_vga_font
  # The inner build knows its own sources; let it look every time.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${pageEngineDir}/selfview_page_engine.js ${pageEngineDir}/selfview_page_engine.wasm)

set(pageAssets ${PROJECT_BINARY_DIR}/page_assets)
embed_binary(OUTPUT ${pageAssets}/engine_script.cpp INPUT ${pageEngineDir}/selfview_page_engine.js
  FUNCTION pageEngineScript DEPENDS selfview_page_engine)
embed_binary(OUTPUT ${pageAssets}/engine_wasm.cpp INPUT ${pageEngineDir}/selfview_page_engine.wasm
  FUNCTION pageEngineWasm DEPENDS selfview_page_engine)
embed_binary(OUTPUT ${pageAssets}/glue_script.cpp INPUT ${PROJECT_SOURCE_DIR}/src/platform/browser/page.js
  FUNCTION pageGlueScript)
embed_binary(OUTPUT ${pageAssets}/site_search_script.cpp
  INPUT ${PROJECT_SOURCE_DIR}/src/platform/browser/site_search.js FUNCTION siteSearchScript)
embed_binary(OUTPUT ${pageAssets}/site_index_script.cpp
  INPUT ${PROJECT_SOURCE_DIR}/src/platform/browser/site_index.js FUNCTION siteIndexScript)
add_library(selfview_page_assets STATIC ${pageAssets}/engine_script.cpp ${pageAssets}/engine_wasm.cpp
  ${pageAssets}/glue_script.cpp ${pageAssets}/site_search_script.cpp ${pageAssets}/site_index_script.cpp)
