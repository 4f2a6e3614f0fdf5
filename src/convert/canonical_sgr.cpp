/*
 * Rewrites SGR parameters in two passes: colon-joined numbers are first gathered into groups, then
 * each group is copied, dropped or, for a colour, checked and flattened into one list that is
 * joined with semicolons. One unreadable colour rejects the whole sequence, since its numbers
 * could otherwise pass for separate attributes.
 */
#include "convert/canonical_sgr.h"

#include <algorithm>
#include <span>

namespace selfview::convert {

std::optional<std::string> canonicalSgr(const std::vector<long>& numbers, const std::string& separators)
{
    // The parameters as groups: a number and the sub-parameters joined to it by ':'.
    std::vector<std::vector<long>> groups;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        // Needs a separator for every number but the last.
        const bool joined = index > 0 && separators[index - 1] == ':';
        if (joined)
            groups.back().push_back(numbers[index]);
        else
            groups.push_back({numbers[index]});
    }
    std::vector<long> out;  // -1 for a parameter left out, which SGR reads as 0
    auto appendColour = [&out](long code, long kind, std::span<const long> values) {
        if (std::any_of(values.begin(), values.end(), [](long value) { return value < 0 || value > 255; }))
            return false;
        // Underline colour is checked but not written; its values are still consumed, so the 5 of
        // 58;5;1 cannot turn into blink.
        if (code != 58) {
            out.push_back(code);
            out.push_back(kind);
            out.insert(out.end(), values.begin(), values.end());
        }
        return true;
    };
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const auto& group = groups[index];
        const long code = group[0];
        const bool colour = code == 38 || code == 48 || code == 58;
        if (group.size() > 1) {
            if (!colour)
                continue;
            const long kind = group[1];
            const bool indexed = kind == 5 && group.size() == 3;
            const bool rgb = kind == 2 && (group.size() == 5 || group.size() == 6);
            // Values are taken from the end, which skips the optional colour space: 38:2::1:2:3
            // has six numbers, so they start at 3. A left-out value is -1 and fails the range
            // check.
            if (!(indexed || rgb) ||
                !appendColour(code, kind, std::span(group).subspan(indexed ? 2 : group.size() - 3)))
                return std::nullopt;
            continue;
        }
        if (!colour) {
            out.push_back(code);
            continue;
        }
        // 38;5;N and 38;2;R;G;B: the kind and the values are the lone numbers that follow.
        const long kind = index + 1 < groups.size() ? groups[index + 1][0] : -1;
        const std::size_t valueCount = kind == 5 ? 1 : kind == 2 ? 3 : 0;
        if (valueCount == 0 || index + 1 + valueCount >= groups.size())
            return std::nullopt;
        std::vector<long> values;
        for (std::size_t k = 1; k <= 1 + valueCount; ++k) {
            if (groups[index + k].size() != 1)
                return std::nullopt;
            if (k > 1)
                values.push_back(groups[index + k][0]);
        }
        if (!appendColour(code, kind, values))
            return std::nullopt;
        // With the loop's own step this passes the last value: 38;5;196;1 goes from 0 to 2, then
        // on to 3.
        index += 1 + valueCount;
    }
    std::string text;
    for (std::size_t index = 0; index < out.size(); ++index) {
        if (index > 0)
            text.push_back(';');
        if (out[index] >= 0)
            text += std::to_string(out[index]);
    }
    // Empty text, as from 4:3 alone, means readable with no parameter kept.
    return text;
}

}  // namespace selfview::convert
