// The image the viewer shows: an image file, or a text made into one in memory as make would
// make it, or the built-in manual; and, where standard output is no terminal, its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "app/command_line.h"
#include "image/image_file.h"
#include "image/result.h"

namespace selfview::app {

// The image to view: the named file ("-" for standard input) or, without a name, the built-in
// manual (empty in the build stage that makes it). Warnings about the file go to `err`.
Result<LoadedImage> loadImageToView(const CommandLine& commandLine, std::span<const std::uint8_t> builtInManual,
                                    std::ostream& err);

// Whether a file of `size` bytes whose load came to `loaded` means to be an image, sound or not:
// an MZ file of an image's size. Anything else the viewer takes for a text, an empty file too.
bool meansAnImage(std::size_t size, const Result<LoadedImage>& loaded);

// The image file of a text viewed straight away (or taken into a site): made in memory, as make
// would make it, with every character the code page lacks in its nearest form. A text that is
// not UTF-8 is read in the encoding it most likely has; a text too large for one image gives its
// first part. The title row names commandLine.image. What was chosen for the reader is told on
// `err`, where it may surprise.
Result<std::vector<std::uint8_t>> imageFileOfText(const CommandLine& commandLine, std::span<const std::uint8_t> text,
                                                  std::ostream& err);

// Where viewing is no use, because standard output is a file or a pipe: the document's text as
// the viewer would show it, whole lines, as a pager would pass it on.
int writePlainText(const LoadedImage& image, std::ostream& err);

}  // namespace selfview::app
