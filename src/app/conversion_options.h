// What make, and the viewer making an image of a text, ask of the converters: the command line's
// options as convert::ConvertOptions, and the kind of text the writer named or the text shows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/command_line.h"
#include "convert/convert.h"
#include "image/result.h"

namespace selfview::app {

// --encoding: UTF-8 and code page 437 by their own names, any other that iconv knows.
Result<void> setEncoding(convert::ConvertOptions& conversion, const std::string& name);

// The kind the writer named, or the one the text itself shows, with the reason to tell.
convert::InputKindChoice inputKindOf(const CommandLine& commandLine, std::span<const std::uint8_t> text);

// What make asks of the converters for the text at `path`, read as `kind`.
Result<convert::ConvertOptions> conversionFor(const CommandLine& commandLine, const std::string& path,
                                              convert::InputKind kind);

}  // namespace selfview::app
