/*
 * Finds the known name to suggest for a mistyped one, ignoring case. A short option is matched by
 * its letter alone, because edit distance says nothing useful about a single letter; any other
 * name is measured with editDistance against each candidate that is not a short option, and the
 * nearest within the limit wins.
 */
#include "app/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace selfview::app {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 may be.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isShortOption(std::string_view name) { return name.size() == 2 && name[0] == '-' && name[1] != '-'; }

}  // namespace

// Cell [i][j] holds the cost of turning the first i characters of `a` into the first j of `b`; row
// and column 0 stand for empty beginnings.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment: Levenshtein's table with a swap of two neighbours as one edit.
    std::vector<std::vector<std::size_t>> distance(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        distance[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        distance[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = a[i - 1] == b[j - 1] ? 0 : 1;
            distance[i][j] =
                std::min({distance[i - 1][j] + 1, distance[i][j - 1] + 1, distance[i - 1][j - 1] + replace});
            // For "mkae" and "make" at i = 3, j = 3 the pairs "ka" and "ak" cross, so the cost is
            // cell [1][1] plus 1, which is 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                distance[i][j] = std::min(distance[i][j], distance[i - 2][j - 2] + 1);
        }
    }
    return distance[a.size()][b.size()];
}

std::optional<std::string> nearestName(std::string_view typed, std::span<const std::string> names)
{
    const std::string lower = lowerCase(typed);
    if (isShortOption(lower)) {
        std::optional<std::string> only;
        for (const auto& name : names) {
            if (name == lower)
                return name;
            if (name.size() > 3 && name.starts_with("--") && name[2] == lower[1]) {
                // A second long option with the same letter makes the choice ambiguous, so nothing
                // is suggested.
                if (only)
                    return std::nullopt;
                only = name;
            }
        }
        return only;
    }
    std::optional<std::string> nearest;
    std::size_t nearestDistance = 0;
    // The leading hyphens of an option are no letters of its name.
    const std::size_t letters = lower.size() - std::min(lower.find_first_not_of('-'), lower.size());
    for (const auto& name : names) {
        if (isShortOption(name))
            continue;
        const std::size_t distance = editDistance(lower, lowerCase(name));
        // Four letters allow one edit (2 < 4) but not two (4 >= 4); five allow two. A name of
        // hyphens alone has no letters and gets no suggestion.
        if (distance > 2 || 2 * distance >= letters)
            continue;
        // The strict comparison leaves a tie with the name that comes first in `names`.
        if (!nearest || distance < nearestDistance) {
            nearest = name;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace selfview::app
