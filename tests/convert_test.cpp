/*
 * Checks the conversion from source bytes to stored text at its edges: the bytes each input kind
 * gives, the characters code page 437 lacks, input that is not UTF-8, SAUCE records and terminal
 * sequences a document cannot hold. Tables drive toMarkup, splitSauce and the helper storedFrom,
 * and sauceRecord builds the records they need. Error and warning texts are mostly compared word
 * for word, so a change of wording in the converter has to be made here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/embedded.h"
#include "convert/convert.h"
#include "convert/sauce.h"
#include "converted_text.h"
#include "image/cp437.h"
#include "image/extract.h"
#include "image/image_file.h"

namespace selfview::convert {
namespace {

using testing::bytesOf;
using testing::storedFrom;

// A SAUCE record for a character file of `columns`, its title padded with blanks.
std::string sauceRecord(std::string_view title, std::uint16_t columns, std::uint8_t commentLines = 0)
{
    // The pieces must add up to the fixed 128 bytes of a record: 7 for the mark, 35 for the title,
    // 20+20+8 for author, group and date, 4+1+1+2+6 up to the last type field, then 1+1+22.
    std::string record = "SAUCE00";
    // The title may be at most 35 bytes: the subtraction is unsigned, so a longer one would wrap
    // to a huge count and the string constructor would throw.
    record += std::string(title) + std::string(35 - title.size(), ' ');
    record += std::string(20, ' ') + std::string(20, ' ') + "20261221";
    record += std::string(4, '\0');
    record += '\x01';  // character data
    record += '\x01';  // ANSI
    // The width is stored low byte first: 132 becomes 84h 00h.
    record += static_cast<char>(columns & 0xFF);
    record += static_cast<char>(columns >> 8);
    record += std::string(6, '\0');
    // The number of 64-byte lines in the comment block before the record; it must agree with the
    // COMNT block the caller puts there.
    record += static_cast<char>(commentLines);
    record += '\0';
    record += std::string(22, '\0');
    return record;
}

TEST(Convert, EachInputKindStoresTheBytesItShould)
{
    struct Case {
        const char* what;
        InputKind kind;
        std::string source;
        std::string stored;
        SourceEncoding encoding = SourceEncoding::Utf8;
        OutsideCharacters outside = OutsideCharacters::Refuse;
    };
    // Terminal colours count red as 1 and blue as 4, the PC the other way round, so 31 gives 04h
    // and 34 gives 01h. Bold adds 8 (1;34 is 09h), a background goes in the high digit (44 is
    // 17h), and blink sets bit 7 (5;32 is 82h). Reverse swaps the digits, so 34;7 turns 01h into
    // 10h.
    const std::string esc = "\x1b[";
    // Stored text has CR LF for each LF and 1Ah at its end. Most colour rows begin with a plain
    // character because a first line that opens in colour gets ~07 in front. In the cursor row 3D
    // goes back to the d, K erases def, 2C skips two cells and x is written: "abc  x". The LF, A
    // and C then lead to the second cell of the first line, where y replaces b.
    const Case cases[] = {
        {"markup passes as it is", InputKind::Markup, "~1Fblue\n", "~1Fblue\r\n\x1A"},
        {"plain doubles each tilde", InputKind::Plain, "5.2~beta ~1F ~~\n", "5.2~~beta ~~1F ~~~~\r\n\x1A"},
        // Overstrike looked one character past the end of the text (found by fuzzing).
        {"plain ending in a backspace", InputKind::Plain, "ab\b", "ab\r\n\x1A"},
        {"plain in code page 437", InputKind::Plain, "\xC4~\xC4\n", "\xC4~~\xC4\r\n\x1A", SourceEncoding::Cp437},
        {"the 8 ANSI colours, red and blue swapped", InputKind::Ansi,
         "a" + esc + "31mr" + esc + "34mb" + esc + "33my" + esc + "36mc\n", "a~04r~01b~06y~03c~07\r\n\x1A"},
        {"bright and bold foregrounds", InputKind::Ansi, "a" + esc + "91mr" + esc + "0;1;34mb\n",
         "a~0Cr~09b~07\r\n\x1A"},
        {"backgrounds, a bright one blinking", InputKind::Ansi, "a" + esc + "44mb" + esc + "101mr\n",
         "a~17b~C7r~07\r\n\x1A"},
        {"256 colours to the nearest PC colour", InputKind::Ansi,
         "a" + esc + "38;5;196mr" + esc + "38;5;4mb" + esc + "38;5;231mw\n", "a~04r~01b~0Fw~07\r\n\x1A"},
        {"true colour to the nearest PC colour", InputKind::Ansi,
         "a" + esc + "38;2;250;250;90my" + esc + "48;2;0;0;200mb\n", "a~0Ey~1Eb~07\r\n\x1A"},
        {"reverse swaps, reset ends it", InputKind::Ansi, "a" + esc + "34;7mr" + esc + "0mn\n", "a~10r~07n\r\n\x1A"},
        {"blink is bit 7", InputKind::Ansi, "a" + esc + "5;32mg\n", "a~82g~07\r\n\x1A"},
        {"a first line in colour starts from 07h", InputKind::Ansi, esc + "44mblue\n", "~07~17blue~07\r\n\x1A"},
        {"cursor movement and erase act as on a terminal", InputKind::Ansi,
         "abcdef" + esc + "3D" + esc + "K" + esc + "2Cx\n" + esc + "A" + esc + "Cy\n", "ayc  x\r\n\x1A"},
        {"blanks on black end no line; coloured blanks do", InputKind::Ansi, "a   \n" + esc + "0mb" + esc + "44m  \n",
         "a\r\nb~17  ~07\r\n\x1A"},
        {"lines wrap at 80 columns", InputKind::Ansi, std::string(85, 'w') + "\n",
         std::string(80, 'w') + "\r\n" + std::string(5, 'w') + "\r\n\x1A"},
        {"a tilde on the terminal is a tilde", InputKind::Ansi, "~1F\n", "~~1F\r\n\x1A"},
        {"ANSI art in code page 437 with its SAUCE record", InputKind::Ansi,
         "\xDB" + esc + "1;33m\x03\xB0\r\n\x1A" + sauceRecord("ART", 80), "\xDB~0E\x03\xB0~07\r\n\x1A",
         SourceEncoding::Cp437},
        {"NFC: a decomposed e acute is the code page's", InputKind::Plain, "cafe\xCC\x81\n", "caf\x82\r\n\x1A"},
        {"typographic pairs", InputKind::Plain, "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6 \xC2\xA9\n",
         "\"q\" - . c\r\n\x1A", SourceEncoding::Utf8, OutsideCharacters::Substitute},
        {"letters lose the accents the code page lacks", InputKind::Plain, "\xC5\x99\xC5\x82\xE1\xBB\x85\n",
         "rl\x88\r\n\x1A", SourceEncoding::Utf8, OutsideCharacters::Substitute},
        {"compatibility forms, then another script in Latin letters", InputKind::Plain, "\xEF\xAC\x81 \xE4\xB8\xAD\n",
         "fi zhong\r\n\x1A", SourceEncoding::Utf8, OutsideCharacters::Substitute},
        {"substitution once played", InputKind::Ansi, "\xE2\x80\x9Cq" + esc + "31m\xC5\x99\n", "\"q~04r~07\r\n\x1A",
         SourceEncoding::Utf8, OutsideCharacters::Substitute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions options;
        options.kind = c.kind;
        options.encoding = c.encoding;
        options.outside = c.outside;
        EXPECT_EQ(storedFrom(c.source, options), c.stored);
    }
}

TEST(Convert, NormalisingLeavesEveryGlyphOfTheCodePageAlone)
{
    std::string glyphs;
    // The counter is wider than a byte so that it can reach 256 and stop; a std::uint8_t would
    // wrap to 0 and loop for ever.
    for (unsigned byte = 1; byte < 256; ++byte) {
        // The glyphs of LF and CR cannot be stored in a line; their near forms stand in for them.
        if (byte != '\n' && byte != '\r')
            cp437::appendUtf8(glyphs, cp437::glyphOf(static_cast<std::uint8_t>(byte)));
    }
    const auto fitted = fitToCodePage(bytesOf(glyphs), OutsideCharacters::Refuse, "glyphs");
    ASSERT_TRUE(fitted.ok()) << fitted.error().message;
    // Normalising can replace a character by an equivalent one, so success alone is not enough:
    // the text must come back byte for byte.
    EXPECT_EQ(fitted->text, glyphs);
    EXPECT_TRUE(fitted->warnings.empty());
}

TEST(Convert, RefusalGroupsByCharacterAndNamesTheScriptsTheCodePageLacks)
{
    std::string source = "ok\n";
    for (int k = 0; k < 25; ++k)
        source += "x\xC5\x99\n";                                      // r with caron, at column 2 of lines 2 to 26
    source += "\xE2\x80\x8B\n";                                       // a zero-width space is named by its code alone
    source += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82!\n";  // Cyrillic, on line 28
    ConvertOptions options;
    options.kind = InputKind::Plain;
    options.sourceName = "notes.txt";
    const auto converted = toMarkup(bytesOf(source), options);
    ASSERT_FALSE(converted.ok());
    // The total is 25 carons, 1 zero-width space and 6 Cyrillic letters, 32 in all. Places are
    // listed up to five, then cut with dots, and the Cyrillic word is one entry with its letters
    // counted together.
    EXPECT_EQ(
        converted.error().message,
        "notes.txt: 32 characters have no code page 437 form:\n"
        "  '\xC5\x99' U+0159, 25 places: first at 2:2, 3:2, 4:2, 5:2, 6:2, ...\n"
        "  U+200B, 1 place: at 27:1\n"
        "  Cyrillic, 6 letters: the first at 28:1 (\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"); code page "
        "437 has no Cyrillic letters, and --substitute writes them in Latin letters (\"Privet\")\n"
        "  make it with --substitute to write each as its nearest form in as many cells (\" for \u201C, c for "
        "\u00A9, r for \u0159, ?? for a wide one where there is none)");

    options.outside = OutsideCharacters::Substitute;
    const auto substituted = toMarkup(bytesOf(source), options);
    ASSERT_TRUE(substituted.ok()) << substituted.error().message;
    // Here the Cyrillic letters have a warning of their own, so the first one counts 25 + 1 = 26
    // characters and not 32.
    EXPECT_EQ(substituted->warnings,
              (std::vector<std::string>{"notes.txt: replaced 26 characters that code page 437 lacks: '\xC5\x99' U+0159 "
                                        "as r 25 times, U+200B as nothing 1 time",
                                        "notes.txt: wrote letters of scripts code page 437 lacks in Latin letters: 6 "
                                        "Cyrillic letters (\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\" as "
                                        "\"Privet\")"}));

    // Past twenty characters the rest are counted.
    std::string many;
    // Twenty-two different characters, one place each: 20 get a line and the remaining 2 are only
    // counted.
    for (char32_t circled = U'\u2460'; circled < U'\u2460' + 22; ++circled)
        cp437::appendUtf8(many, circled);
    // Assigning {} inside the call resets every option first; the Substitute left from the check
    // above would otherwise still be in force, and this call expects a refusal.
    const auto manyRefused = toMarkup(bytesOf(many + "\n"), options = {});
    ASSERT_FALSE(manyRefused.ok());
    EXPECT_NE(manyRefused.error().message.find("\n  and 2 other characters in 2 places\n"), std::string::npos)
        << manyRefused.error().message;
}

TEST(Convert, TextThatIsNotUtf8NamesTheByteAndTheLikelyEncoding)
{
    struct Case {
        const char* what;
        std::string source;
        std::string message;
    };
    // Columns count characters, not bytes: in the last row the two-byte e acute is one column, so
    // FFh is at 1:6 though it is the eighth byte's neighbour only by offset. The literal after
    // \x9B is split because the e would be read as another hex digit.
    const Case cases[] = {
        {"box drawing", "ok\n\xDA\xC4\xC4\xC4\xBF\n",
         "t.txt:2:1: byte DAh is not UTF-8; it looks like code page 437 (a guess): make it with --encoding cp437"},
        {"code page 437 letters",
         "Gr\x81\x9B"
         "e\n",
         "t.txt:1:3: byte 81h is not UTF-8; it looks like code page 437 (a guess): make it with --encoding cp437"},
        {"Latin-1", "caf\xE9 cr\xE8me\n",
         "t.txt:1:4: byte E9h is not UTF-8; it looks like ISO-8859-1 (a guess): make it with --encoding ISO-8859-1 "
         "(iconv -f ISO-8859-1 -t utf-8 t.txt | less shows it so read)"},
        {"Windows quotes", "a \x93quoted\x94 word, don\x92t\n",
         "t.txt:1:3: byte 93h is not UTF-8; it looks like WINDOWS-1252 (a guess): make it with --encoding "
         "WINDOWS-1252 (iconv -f WINDOWS-1252 -t utf-8 t.txt | less shows it so read)"},
        {"a stray byte after good UTF-8", "caf\xC3\xA9 \xFF\n",
         "t.txt:1:6: byte FFh is not UTF-8; it mixes UTF-8 (1 character) with bytes of another encoding, most likely "
         "Latin-1: no one --encoding reads both, so mend the lines that are not UTF-8 (this is the first)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions options;
        options.sourceName = "t.txt";
        const auto converted = toMarkup(bytesOf(c.source), options);
        ASSERT_FALSE(converted.ok());
        EXPECT_EQ(converted.error().message, c.message);
    }
}

TEST(Convert, SauceRecordGivesTitleAndWidthAndLeavesNoTrace)
{
    const std::string text = "\xC9\xCD\xBB\r\n";
    const std::string comment = "COMNT" + std::string(64, 'c');
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::optional<std::string> title;
        std::uint16_t columns;
    };
    // The title is read as code page 437, so 01h becomes U+263A, and its padding blanks are cut.
    // The 1Ah before the record or comment block goes too. Seven bytes cannot hold a 128-byte
    // record, so the last row stays text.
    const Case cases[] = {
        {"none", text, text, std::nullopt, 0},
        {"record", text + "\x1A" + sauceRecord("MY ART \x01", 132), text, "MY ART \u263A", 132},
        {"comment block", text + "\x1A" + comment + sauceRecord("", 80, 1), text, "", 80},
        {"too short to be one", "SAUCE00", "SAUCE00", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto split = splitSauce(bytesOf(c.file));
        EXPECT_EQ(std::string(split.text.begin(), split.text.end()), c.text);
        // Has to be an ASSERT: the check below dereferences c.title on the strength of
        // split.record alone.
        ASSERT_EQ(split.record.has_value(), c.title.has_value());
        if (split.record) {
            EXPECT_EQ(split.record->title, *c.title);
            EXPECT_EQ(split.record->columns, c.columns);
        }
    }
}

TEST(Convert, AnsiCanvasWiderThanTheScreenAndDroppedSequences)
{
    ConvertOptions options;
    options.kind = InputKind::Ansi;
    options.columns = 100;
    options.sourceName = "wide.ans";
    // The 90 letters and "link" make 94 cells, which fit one line of 100 but would wrap at 80. The
    // link's text stays while its opening and closing sequences are dropped, so the count is 1
    // title + 1 mouse mode + 2 hyperlinks = 4.
    const auto converted = toMarkup(
        bytesOf(std::string(90, 'w') + "\x1b]0;title\x07\x1b[?1000h\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\\n"),
        options);
    ASSERT_TRUE(converted.ok()) << converted.error().message;
    EXPECT_EQ(std::string(converted->markup.begin(), converted->markup.end()), std::string(90, 'w') + "link\n");
    ASSERT_EQ(converted->warnings.size(), 1u);
    EXPECT_EQ(converted->warnings[0], "wide.ans: left out what a document cannot hold (4 in all): OSC 0 (window "
                                      "title) once, CSI ?1000h (mouse mode) once, OSC 8 (hyperlink) 2 times");
}

}  // namespace
}  // namespace selfview::convert
