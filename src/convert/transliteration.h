// Letters of the scripts code page 437 lacks (Cyrillic, Greek beyond the code page's few, Arabic,
// Hebrew, the CJK scripts, ...) written in Latin letters by ICU's transliterator. ICU and its
// 30 MB of data are loaded the first time a text needs them, never by the viewer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace selfview::convert {

// The run of letters in Latin letters, UTF-8 in and out; nothing where ICU cannot be loaded.
std::optional<std::string> inLatinLetters(std::string_view utf8);

// Whether ICU's transliterator can be loaded on this system.
bool transliterationAvailable();

}  // namespace selfview::convert
