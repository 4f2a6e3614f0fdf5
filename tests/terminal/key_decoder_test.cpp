// The terminal's key decoder: what a terminal sends (characters, curses key codes, escape
// sequences curses did not know) against the keys a PC BIOS returns for the same keystrokes.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

// ncurses reads this macro while its header is processed, so it has to be defined before the
// include; with 1 the wide-character declarations are visible.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace selfview {
namespace {

using platform::Key;
using platform::terminal::DecodedInput;
using platform::terminal::TerminalInput;
using platform::terminal::TerminalInputSource;

// Input as it arrives: pieces, and pauses where nothing comes within the wait.
using Arrivals = std::vector<std::optional<TerminalInput>>;

// Makes one Character piece per code point with no pause between them, so an ESC and what follows
// it reach the decoder as a single burst, which is what tells Alt+x from Esc and then x.
Arrivals typed(std::u32string_view characters)
{
    Arrivals arrivals;
    for (char32_t c : characters)
        arrivals.push_back(TerminalInput{TerminalInput::Kind::Character, static_cast<wint_t>(c), {}});
    return arrivals;
}

// Extended keys need their terminfo name as well as a number: 601 with "kDC3" is expected as
// A3:00, while the KEY_ constants are passed without a name.
Arrivals code(int keyCode, std::string name = {})
{
    return {TerminalInput{TerminalInput::Kind::KeyCode, static_cast<wint_t>(keyCode), std::move(name)}};
}

// A list of one empty optional, not an empty list: the source hands it out once as a wait that ran
// out, and the pieces after it still follow.
Arrivals pause() { return {std::nullopt}; }

Arrivals operator+(Arrivals first, const Arrivals& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Plays the arrivals back in order and ignores the wait it is given, so a timeout is an empty
// piece in the queue and the tests spend no real time on it.
class ArrivalsSource : public TerminalInputSource {
public:
    explicit ArrivalsSource(const Arrivals& arrivals) : arrivals_(arrivals.begin(), arrivals.end()) {}
    std::optional<TerminalInput> next(int) override
    {
        // The end of the arrivals looks the same as a wait that ran out, so a lone ESC in last
        // place still resolves to 01:1B.
        if (arrivals_.empty())
            return std::nullopt;
        auto piece = arrivals_.front();
        arrivals_.pop_front();
        return piece;
    }
    bool empty() const { return arrivals_.empty(); }

private:
    std::deque<std::optional<TerminalInput>> arrivals_;
};

// Every key the arrivals decode to, in order, as "scan:char" in hex.
std::string decodeAll(const Arrivals& arrivals)
{
    // The loop and the decoder draw from this one source: the loop takes the first piece of a key
    // and decodeInput pulls the rest, so one pass may use up several arrivals.
    ArrivalsSource source(arrivals);
    std::string keys;
    while (!source.empty()) {
        const auto first = source.next(0);
        // A pause met between keys starts nothing and is passed over.
        if (!first)
            continue;
        const auto decoded = platform::terminal::decodeInput(*first, source);
        char text[16];
        // Input that decodes to anything but a key leaves no trace in the result, so an expected
        // "" means that no key came out.
        if (decoded.kind == DecodedInput::Kind::Key)
            std::snprintf(text, sizeof text, "%02X:%02X", decoded.key.scanCode, decoded.key.character);
        else
            continue;
        keys += (keys.empty() ? "" : " ") + std::string(text);
    }
    return keys;
}

TEST(KeyDecoder, GivesTheKeysAPcBiosReturnsForWhatTheTerminalSends)
{
    // Modifier numbers in the sequences are 1 plus Shift 1, Alt 2, Ctrl 4: 5 is Ctrl, so ESC [1;5A
    // gives 8D:00, and 8 is all three. Curses function keys come in banks of 12: KEY_F(13) is F1
    // of the second bank, 54:00.
    const struct {
        const char* what;
        // Two spellings matter in these literals. A hex escape takes every hex digit after it, so
        // ESC before a digit is split into two strings. The literal that starts with NUL is given
        // its length, 5, because a plain pointer would end at the NUL.
        Arrivals arrivals;
        std::string keys;
    } cases[] = {
        {"letters keep their case", typed(U"aZ"), "1E:61 2C:5A"},
        {"Enter, Tab, Backspace", typed(U"\r\n\t\x7F\b"), "1C:0D 1C:0D 0F:09 0E:08 0E:08"},
        // Ctrl-Z too: an entry takes it as the character 1Ah, as DOS's line input does.
        {"Ctrl chords", typed(U"\x03\x01\x1A"), "2E:03 1E:01 2C:1A"},
        {"Ctrl chords without a letter", typed(std::u32string(U"\0\x1C\x1D\x1E\x1F", 5)),
         "03:00 2B:1C 1B:1D 07:1E 0C:1F"},
        {"a character of the code page comes as Alt+keypad gives it", typed(U"\u00E9\u2302\u03B1"),
         "00:82 00:7F 00:E0"},
        {"a character outside the code page is nothing", typed(U"\u20ACa"), "1E:61"},
        {"Esc alone, after the wait", typed(U"\x1B") + pause() + typed(U"a"), "01:1B 1E:61"},
        {"Esc at the end of the input", typed(U"\x1B"), "01:1B"},
        {"Esc twice", typed(U"\x1B\x1B"), "01:1B"},
        {"Alt+letter", typed(U"\x1Bxy"), "2D:00 15:79"},
        {"Alt+digit is the PC's Alt+digit, not a function key",
         typed(U"\x1B"
               U"1\x1B"
               U"0"),
         "78:00 81:00"},
        {"Alt+- and Alt+=", typed(U"\x1B-\x1B="), "82:00 83:00"},
        {"Alt+Enter and Alt+Backspace", typed(U"\x1B\r\x1B\x7F"), "1C:00 0E:00"},
        {"Alt with a character it has no chord for", typed(U"\x1B\x01"), ""},
        {"a cursor key curses did not know", typed(U"\x1B[A\x1BOD"), "48:00 4B:00"},
        {"cursor keys with modifiers", typed(U"\x1B[1;5A\x1B[1;3B\x1B[1;2H"), "8D:00 A0:00 47:00"},
        {"Ctrl with Shift, Alt or both held too is Ctrl", typed(U"\x1B[1;6A\x1B[1;7A\x1B[1;8A"), "8D:00 8D:00 8D:00"},
        {"function keys of the VT and the Linux console", typed(U"\x1BOP\x1BOS\x1B[[A\x1B[[E"),
         "3B:00 3E:00 3B:00 3F:00"},
        {"tilde keys", typed(U"\x1B[2~\x1B[3~\x1B[5~\x1B[6~\x1B[1~\x1B[4~\x1B[7~\x1B[8~"),
         "52:00 53:00 49:00 51:00 47:00 4F:00 47:00 4F:00"},
        {"function keys by tilde numbers", typed(U"\x1B[11~\x1B[21~\x1B[23~\x1B[24~"), "3B:00 44:00 85:00 86:00"},
        {"tilde keys with modifiers", typed(U"\x1B[5;5~\x1B[15;2~\x1B[24;3~"), "84:00 58:00 8C:00"},
        {"an unknown sequence is swallowed whole", typed(U"\x1B[99~a\x1B[1;5Zb\x1B[1xc"), "1E:61 30:62 2E:63"},
        // A modifier the PC has no chord for (Meta is 9) leaves the key as it is.
        {"a number too long for any key", typed(U"\x1B[111111111111111~\x1B[1;1111111111111A"), "48:00"},
        {"a sequence cut off by the wait", typed(U"\x1B[1;") + pause() + typed(U"a"), "1E:61"},
        // No key's sequence is longer than 16 bytes after ESC [; what follows is typed.
        {"a sequence past the longest one is cut", typed(U"\x1B[11111111111111111~a"), "02:31 29:7E 1E:61"},
        {"curses codes", code(KEY_UP) + code(KEY_NPAGE) + code(KEY_DC) + code(KEY_BACKSPACE) + code(KEY_BTAB),
         "48:00 51:00 53:00 0E:08 0F:00"},
        {"curses function keys in xterm's banks",
         code(KEY_F(1)) + code(KEY_F(12)) + code(KEY_F(13)) + code(KEY_F(25)) + code(KEY_F(37)) + code(KEY_F(49)),
         "3B:00 86:00 54:00 5E:00 5E:00 68:00"},
        {"the keypad's corners", code(KEY_A1) + code(KEY_A3) + code(KEY_C1) + code(KEY_C3), "47:00 49:00 4F:00 51:00"},
        {"Alt with a curses code", typed(U"\x1B") + code(KEY_LEFT) + typed(U"\x1B") + code(KEY_F(2)), "9B:00 69:00"},
        {"extended keys by their terminfo names", code(600, "kUP5") + code(601, "kDC3") + code(602, "kNXT2"),
         "8D:00 A3:00 51:00"},
        {"an extended key with a modifier the PC lacks", code(603, "kUP9") + code(604, "kUP") + code(605, "kFOO5"), ""},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the label is what names the failing
        // row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeAll(c.arrivals), c.keys);
    }
}

}  // namespace
}  // namespace selfview
