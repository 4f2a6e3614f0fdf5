// Binaries built into selfview: the DOS viewer's code zone, the manual's image and the web page's parts.
#pragma once

#include <cstdint>
#include <span>

namespace selfview::embedded {

// The assembled DOS viewer, exactly the bytes of the code zone.
std::span<const std::uint8_t> viewerCode();
// The manual as a document image; empty in the build stage that makes the manual.
std::span<const std::uint8_t> manualImage();

// The web page's parts: the engine as emscripten's script and its WebAssembly, the page's glue
// script, and the VGA font (Px_IBM_VGA9.ttf).
std::span<const std::uint8_t> pageEngineScript();
std::span<const std::uint8_t> pageEngineWasm();
std::span<const std::uint8_t> pageGlueScript();
// The script of a site's search, on its index page.
std::span<const std::uint8_t> siteSearchScript();
// The script of a site's index (site_index.js).
std::span<const std::uint8_t> siteIndexScript();

}  // namespace selfview::embedded
