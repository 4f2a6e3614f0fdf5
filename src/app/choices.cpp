/*
 * Turns lists of names into text for messages and help.
 */
#include "app/choices.h"

namespace selfview::app {

std::string listedNames(const std::vector<std::string>& names, std::string_view last)
{
    std::string text;
    // The first name is tested before the last, so a single name gets no joining word; two give "a
    // or b".
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " " + std::string(last) + " " : ", ") + names[k];
    return text;
}

std::string suggestedEncodings()
{
    std::string text;
    for (const auto name : kSuggestedEncodings)
        text += std::string(name) + ", ";
    return text + "...";
}

}  // namespace selfview::app
