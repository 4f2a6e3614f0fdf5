// The converters: the kinds of text make takes, each turned into the markup the image maker
// stores. Markup passes as it is, plain text gets its tildes doubled, ANSI text is played on a
// terminal emulator and read back as coloured lines. A UTF-8 text is first made fit for code
// page 437 (unicode_text.h); a text of any kind leaves its SAUCE record behind (sauce.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/encoding.h"
#include "convert/input_kind.h"
#include "convert/plain_text.h"
#include "convert/unicode_text.h"
#include "image/make_image.h"
#include "image/result.h"

namespace selfview::convert {

struct ConvertOptions {
    InputKind kind = InputKind::Markup;
    SourceEncoding encoding = SourceEncoding::Utf8;
    std::string iconvEncoding;   // else the text is first converted from this encoding to UTF-8
    bool encodingGiven = false;  // else a byte order mark, or an ANSI text's bytes, may say otherwise
    OutsideCharacters outside = OutsideCharacters::Refuse;
    int columns = 0;                          // ANSI: the canvas width; 0 for the SAUCE record's, else 80
    bool ice = false;                         // ANSI: bright backgrounds as their dark forms, never blinking
    FormFeed formFeed = FormFeed::BlankLine;  // plain
    int wrapColumns = 0;                      // plain: fold longer lines at word boundaries; 0 keeps them
    int tabStop = 8;                          // where the folding counts a tab to
    std::string sourceName = "-";
};

struct ConvertedText {
    std::vector<std::uint8_t> markup;  // for makeImage, in `encoding`
    SourceEncoding encoding = SourceEncoding::Utf8;
    std::optional<std::string> title;   // UTF-8, from a SAUCE record
    std::vector<std::string> warnings;  // "SOURCE: ..."
};

Result<ConvertedText> toMarkup(std::span<const std::uint8_t> source, const ConvertOptions& options);

// Plain text as markup: each tilde written as two.
std::vector<std::uint8_t> plainAsMarkup(std::span<const std::uint8_t> text);

}  // namespace selfview::convert
