// The image the viewer shows: an image file, or a text made into one in memory as make would
// make it, or the built-in manual; and, where standard output is no terminal, its text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>

#include "app/command_line.h"
#include "image/image_file.h"
#include "image/result.h"

namespace selfview::app {

// The image to view: the named file ("-" for standard input) or, without a name, the built-in
// manual (empty in the build stage that makes it). Warnings about the file go to `err`.
Result<LoadedImage> loadImageToView(const CommandLine& commandLine, std::span<const std::uint8_t> builtInManual,
                                    std::ostream& err);

// Where viewing is no use, because standard output is a file or a pipe: the document's text as
// the viewer would show it, whole lines, as a pager would pass it on.
int writePlainText(const LoadedImage& image, std::ostream& err);

}  // namespace selfview::app
