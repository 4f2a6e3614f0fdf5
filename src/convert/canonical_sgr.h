// SGR (select graphic rendition, CSI ... m) in the one form the terminal emulator surely reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace selfview::convert {

// The parameters of an SGR as numbers (-1 for one left out) and the separator after each but the
// last (';' or ':'), written again apart by ';' only: a colour by palette index or RGB whole and
// in range (the emulator indexes its palette with the number), the colon forms (38:5:N,
// 38:2:ID:R:G:B) as the semicolon ones, and what the emulator would misread left out: other
// parameters with sub-parameters (curly underlines) and the underline colour. Nothing for an SGR
// that cannot be read.
std::optional<std::string> canonicalSgr(const std::vector<long>& numbers, const std::string& separators);

}  // namespace selfview::convert
