// Numbers as the image's messages and reports write them: addresses and bytes in hex with an "h",
// as the layout is documented, sizes in decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "image/cp437.h"

namespace selfview::report {

inline std::string hexWord(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(value));
    return text;
}

inline std::string hexByte(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(value));
    return text;
}

// A character as Unicode names it: "U+20AC".
inline std::string codePoint(char32_t character)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

// A character as every message shows it: "'©' U+00A9"; the code alone, "U+0007", for one that a
// terminal would act on or show as nothing (`shown` false).
inline std::string quotedCharacter(char32_t character, bool shown)
{
    if (!shown)
        return codePoint(character);
    std::string text = "'";
    cp437::appendUtf8(text, character);
    return text + "' " + codePoint(character);
}

// Whether a character is one a terminal acts on instead of showing it: C0, DEL and C1.
inline bool isControlCharacter(char32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// Text from outside (a file name, a key script's token, a value given for an option) as a message
// shows it: a control character by its code ("U+001B") and a byte that is no UTF-8 by its value
// ("9Bh"), so that no message can make the terminal do anything but show it. A message of several
// lines keeps its line feeds (`LineFeeds::Kept`); a name has none of its own to keep.
enum class LineFeeds { Quoted, Kept };

inline std::string shownText(std::string_view text, LineFeeds lineFeeds = LineFeeds::Quoted)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = cp437::decodeUtf8(text, at);
        if (!decoded) {
            out += hexByte(static_cast<std::uint8_t>(text[at]));
            ++at;
            continue;
        }
        const bool keptLineFeed = lineFeeds == LineFeeds::Kept && decoded->character == U'\n';
        if (isControlCharacter(decoded->character) && !keptLineFeed)
            out += codePoint(decoded->character);
        else
            out += text.substr(at, decoded->length);
        at += decoded->length;
    }
    return out;
}

// A message, which may run over several lines, as it goes to the terminal.
inline std::string shownMessage(std::string_view message) { return shownText(message, LineFeeds::Kept); }

inline std::string decimal(std::uint64_t value) { return std::to_string(value); }

// A count for people, its thousands apart: "1,234".
inline std::string grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[at]);
    }
    return out;
}

// Warnings of one kind at many places, "SOURCE:LINE:COLUMN: what" (or "SOURCE:LINE: what"), told
// once with their count and first places: "SOURCE: what (3 places: first at 2:5, 7:1, 9:3)". The
// others stay as they are, in the order they came.
inline std::vector<std::string> groupedByMessage(const std::vector<std::string>& warnings,
                                                 const std::string& sourceName)
{
    constexpr std::size_t kPlacesNamed = 3;
    struct Group {
        std::size_t order;
        std::vector<std::string> places;
    };
    auto split = [&sourceName](const std::string& warning) -> std::pair<std::string, std::string> {
        const std::string prefix = sourceName + ":";
        if (!warning.starts_with(prefix))
            return {};
        std::size_t at = prefix.size();
        const std::size_t placeStart = at;
        while (at < warning.size() && ((warning[at] >= '0' && warning[at] <= '9') || warning[at] == ':'))
            ++at;
        if (at == placeStart || warning[at - 1] != ':' || at >= warning.size() || warning[at] != ' ')
            return {};
        return {warning.substr(placeStart, at - placeStart - 1), warning.substr(at + 1)};
    };
    std::map<std::string, Group> groups;
    std::vector<std::string> order;
    for (const auto& warning : warnings) {
        const auto [place, what] = split(warning);
        const std::string key = place.empty() ? warning : what;
        auto [group, added] = groups.try_emplace(key, Group{order.size(), {}});
        if (added)
            order.push_back(place.empty() ? warning : key);
        group->second.places.push_back(place.empty() ? warning : place);
    }
    std::vector<std::string> out;
    for (const auto& key : order) {
        const Group& group = groups.at(key);
        if (group.places.size() == 1) {
            const std::string& only = group.places.front();
            out.push_back(only == key ? key : sourceName + ":" + only + ": " + key);
            continue;
        }
        if (group.places.front() == key) {  // the same warning without a place, more than once
            out.push_back(key + " (" + grouped(group.places.size()) + " times)");
            continue;
        }
        std::string text = sourceName + ": " + key + " (" + grouped(group.places.size()) + " places: first at ";
        for (std::size_t k = 0; k < group.places.size() && k < kPlacesNamed; ++k)
            text += (k == 0 ? "" : ", ") + group.places[k];
        out.push_back(text + (group.places.size() > kPlacesNamed ? ", ...)" : ")"));
    }
    return out;
}

}  // namespace selfview::report
