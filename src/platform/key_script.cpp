/*
 * Turns a key script into a flat list of keys, then hands them out one at a time. The parser walks
 * the text with one position that its helpers move forward: blanks are skipped, quoted text
 * becomes one key for each character, and anything else up to the next blank is a key name with an
 * optional repeat. The first error ends the parse and no keys are returned.
 */
#include "platform/key_script.h"

#include <charconv>
#include <string>

#include "image/cp437.h"
#include "platform/scan_codes.h"

namespace selfview::platform {
namespace {

// Blanks part the tokens; a CR is one, so a script saved with CR LF line ends reads as written.
bool isBlank(char character) { return character == ' ' || character == '\t' || character == '\n' || character == '\r'; }

// Offsets count from 0 and the message from 1, so offset 0 is told as 1.
Error scriptError(std::size_t position, std::string_view what)
{
    return Error{"key script, at character " + std::to_string(position + 1) + ": " + std::string(what)};
}

Error tooManyKeys(std::size_t position)
{
    return scriptError(position, "the script holds more than " + std::to_string(kMaxScriptKeys) +
                                     " keys; split it into shorter runs");
}

// One character of a quoted string, UTF-8 decoded, as the byte the PC would receive.
Result<std::uint8_t> nextTypedByte(std::string_view script, std::size_t& position)
{
    // The position moves only after both conversions succeed, so an error points at the start of
    // the offending character.
    const auto decoded = cp437::decodeUtf8(script, position);
    if (!decoded)
        return scriptError(position, "text is not valid UTF-8");
    const auto byte = cp437::byteOf(decoded->character);
    if (!byte)
        return scriptError(position, "a character in the text has no code page 437 form");
    position += decoded->length;
    return *byte;
}

Result<void> parseQuoted(std::string_view script, std::size_t& position, std::vector<Key>& keys)
{
    const std::size_t start = position++;
    while (position < script.size() && script[position] != '"') {
        // Stepping past the backslash lets an escaped quote be taken as text before the loop tests
        // for a closing one. A backslash that ends the script is taken as text, and the missing
        // quote is reported afterwards.
        if (script[position] == '\\' && position + 1 < script.size()) {
            ++position;
            if (script[position] != '"' && script[position] != '\\')
                return scriptError(position - 1, "only \\\" and \\\\ may follow a backslash");
        }
        if (keys.size() == kMaxScriptKeys)
            return tooManyKeys(position);
        auto byte = nextTypedByte(script, position);
        if (!byte)
            return byte.error();
        keys.push_back(scan::keyForCharacter(*byte));
    }
    if (position >= script.size())
        return scriptError(start, "the quoted text has no closing \"");
    ++position;
    return {};
}

Result<Key> parseKeyToken(std::string_view token, std::size_t position)
{
    auto modifier = scan::Modifier::None;
    auto name = token;
    for (auto [prefix, chord] : {std::pair{std::string_view("Alt+"), scan::Modifier::Alt},
                                 std::pair{std::string_view("Ctrl+"), scan::Modifier::Ctrl},
                                 std::pair{std::string_view("Shift+"), scan::Modifier::Shift}}) {
        // A bare "Alt+" stays a name, as nothing would be left after the prefix. One prefix at
        // most is removed.
        if (name.size() > prefix.size() && name.starts_with(prefix)) {
            modifier = chord;
            name.remove_prefix(prefix.size());
            break;
        }
    }
    if (auto key = scan::keyForName(name, modifier))
        return *key;
    return scriptError(position,
                       "unknown key '" + std::string(token) + "' (try Esc, Enter, Up, PgDn, F1, a, Alt+F, \"text\")");
}

}  // namespace

Result<std::vector<Key>> parseKeyScript(std::string_view script)
{
    std::vector<Key> keys;
    std::size_t position = 0;
    while (position < script.size()) {
        if (isBlank(script[position])) {
            ++position;
            continue;
        }
        // No blank is needed after the closing quote: "ab"Enter gives a, b, Enter. A quote further
        // inside a token does not start text.
        if (script[position] == '"') {
            if (auto quoted = parseQuoted(script, position, keys); !quoted)
                return quoted.error();
            continue;
        }
        const std::size_t start = position;
        while (position < script.size() && !isBlank(script[position]))
            ++position;
        auto token = script.substr(start, position - start);
        int repeat = 1;
        // Down*3 splits into Down and 3. A token that begins with * is looked up whole, so *
        // itself can be a key name.
        if (auto star = token.find('*'); star != std::string_view::npos && star > 0) {
            auto count = token.substr(star + 1);
            auto [end, failure] = std::from_chars(count.data(), count.data() + count.size(), repeat);
            // The number must fill the rest of the token: Down* and Down*3x are both refused.
            if (failure != std::errc() || end != count.data() + count.size() || repeat < 1 || repeat > 100000)
                return scriptError(start + star, "a repeat is * and a count from 1 to 100000");
            token = token.substr(0, star);
        }
        auto key = parseKeyToken(token, start);
        if (!key)
            return key.error();
        // Checked before inserting, so a large repeat never grows the list past the limit; exactly
        // the limit is accepted.
        if (keys.size() + static_cast<std::size_t>(repeat) > kMaxScriptKeys)
            return tooManyKeys(start);
        keys.insert(keys.end(), static_cast<std::size_t>(repeat), *key);
    }
    return keys;
}

std::optional<Key> ScriptedKeyboard::readKey()
{
    if (keys_.empty())
        return std::nullopt;
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace selfview::platform
