// What kind of text make was given, when the writer did not say: markup only where the text
// uses the markup, ANSI where its escape sequences are mostly colours, plain text otherwise.
// `selfview FILE` and make choose alike, through this one function.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace selfview::convert {

enum class InputKind { Markup, Plain, Ansi };

struct InputKindChoice {
    InputKind kind = InputKind::Plain;
    std::string reason;  // "read as plain text: ...", one line for standard error, without the file's name
};

// Judged from the bytes as they are: the markup and the escape sequences are ASCII in every
// encoding make reads but UTF-16 and UTF-32, which hold no markup a writer meant.
InputKindChoice chooseInputKind(std::span<const std::uint8_t> text);

}  // namespace selfview::convert
