/*
 * Translates the parsed command line into what the converters take. The kind of text is settled
 * first, by inputKindOf, and handed to conversionFor, which copies the options across and can fail
 * only on the encoding's name.
 */
#include "app/conversion_options.h"

#include "app/choices.h"
#include "convert/encoding.h"
#include "platform/whole_files.h"

namespace selfview::app {

Result<void> setEncoding(convert::ConvertOptions& conversion, const std::string& name)
{
    // Only ASCII letters are folded, whatever the locale, so "CP437" finds cp437. The folded form
    // serves this lookup alone; iconv gets the name as typed.
    std::string folded;
    for (const char letter : name)
        folded.push_back(letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter);
    // Set before the early return, so that no name at all is recorded as not given and the default
    // encoding stays.
    conversion.encodingGiven = !name.empty();
    if (name.empty())
        return {};
    if (const auto own = valueNamed(kOwnEncodings, folded)) {
        conversion.encoding = *own;
        return {};
    }
    // Asked here so that an unknown name fails before any text is converted.
    if (!convert::iconvKnows(name))
        return Error{name + ": iconv knows no such encoding; iconv -l lists those it does (" +
                         std::string(nameOf(kOwnEncodings, SourceEncoding::Utf8)) + ", " +
                         std::string(nameOf(kOwnEncodings, SourceEncoding::Cp437)) + ", " + suggestedEncodings() + ")",
                     ErrorKind::BadEncoding};
    conversion.iconvEncoding = name;
    return {};
}

convert::InputKindChoice inputKindOf(const CommandLine& commandLine, std::span<const std::uint8_t> text)
{
    // The reason is empty because the writer made the choice and there is nothing to explain.
    if (commandLine.input)
        return {*commandLine.input, ""};
    return convert::chooseInputKind(text);
}

Result<convert::ConvertOptions> conversionFor(const CommandLine& commandLine, const std::string& path,
                                              convert::InputKind kind)
{
    convert::ConvertOptions conversion;
    conversion.sourceName = platform::shownName(path);
    conversion.kind = kind;
    conversion.formFeed = commandLine.formFeed;
    conversion.wrapColumns = commandLine.wrap;
    conversion.tabStop = commandLine.tabStop;
    if (const auto encoding = setEncoding(conversion, commandLine.encoding); !encoding)
        return encoding.error();
    conversion.outside =
        commandLine.substitute ? convert::OutsideCharacters::Substitute : convert::OutsideCharacters::Refuse;
    conversion.columns = commandLine.columns;
    conversion.ice = commandLine.ice;
    return conversion;
}

}  // namespace selfview::app
