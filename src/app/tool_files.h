// What the tools share in reading their input and writing their output: an image read whole
// (never from a terminal), the output written with what the write did told, and the refusals of
// writing binary output to a terminal or over the file being read.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "image/image_file.h"
#include "image/result.h"

namespace selfview::app {

// Whether the output named is standard output, and that a terminal.
bool isTerminal(const std::string& output);

// The output written, and what the write did to the file's other names told; the exit status.
int writeOutputTold(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& err);
int writeOutputTold(const std::string& path, std::string_view text, std::ostream& err);

// An image's bytes: "-" for standard input, which must not be a terminal.
Result<std::vector<std::uint8_t>> readImageBytes(const std::string& path);

// "refusing to write WHAT to a terminal".
Error binaryToTerminal(std::string_view what);

// Writing over the file being read would succeed and lose it: "make notes.txt -o notes.txt".
bool overwritesInput(const std::string& input, const std::string& output);
Error overwriteRefused(const std::string& output, std::string_view what);

// text and html: the named image, read and checked, which the output must not overwrite.
struct ImageToConvert {
    std::vector<std::uint8_t> bytes;
    LoadedImage image;
};

// The image, or the exit status of its failure, told on `err`; `what` names the output.
std::variant<ImageToConvert, int> readImageToConvert(const CommandLine& commandLine, std::string_view what,
                                                     std::ostream& err);

}  // namespace selfview::app
