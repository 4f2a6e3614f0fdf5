// "Did you mean": the known name nearest to one that was mistyped, by edit distance, for the
// messages about an unknown command, option or value.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace selfview::app {

// The edits (insert, delete, replace, or swap two neighbours) that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b);

// The name in `names` nearest to `typed`, when it is near enough to be what was meant: at most two
// edits, and fewer than half of the typed name's letters. Case counts as no edit. A short option
// (-f) is nearest to the one long option that starts with its letter (--format).
std::optional<std::string> nearestName(std::string_view typed, std::span<const std::string> names);

}  // namespace selfview::app
