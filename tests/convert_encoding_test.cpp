/*
 * Follows source bytes into stored text through the ways their encoding can be settled: a byte
 * order mark, a name handed to iconv, or neither. Without a mark or a name, plain text has to be
 * UTF-8 and is otherwise refused with a message that names a likely encoding, while ANSI input
 * falls back to code page 437. The first test compares stored bytes, the second the wording of the
 * refusals, and the third calls the lookup functions directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/embedded.h"
#include "convert/convert.h"
#include "convert/encoding.h"
#include "converted_text.h"
#include "image/extract.h"
#include "image/image_file.h"

namespace selfview::convert {
namespace {

using testing::bytesOf;
using testing::storedFrom;

TEST(Encoding, ByteOrderMarksAndNamedEncodingsAreRead)
{
    // A stored text that starts with "error: " is the beginning of an expected message. Cases that
    // leave out the last two fields are read as plain text and refuse characters outside the code
    // page.
    struct Case {
        const char* what;
        std::string source;
        std::string iconvEncoding;
        std::string stored;
        InputKind kind = InputKind::Plain;
        OutsideCharacters outside = OutsideCharacters::Refuse;
    };
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes of the UTF-16 and UTF-32 samples; a plain literal would
    // end at the first one. Literals are split after some hex escapes because a following "c", "a"
    // or "f" would be read as another hex digit. The UTF-32 LE mark begins with the two bytes of
    // the UTF-16 LE mark, so the longer one has to win.
    const Case cases[] = {
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\n",
         "", "caf\x82\r\n\x1A"},
        {"UTF-16 LE by its mark",
         "\xFF\xFE"
         "c\0a\0f\0\xE9\0\n\0"s,
         "", "caf\x82\r\n\x1A"},
        {"UTF-16 BE by its mark",
         "\xFE\xFF"
         "\0c\0a\0f\0\xE9\0\n"s,
         "", "caf\x82\r\n\x1A"},
        {"UTF-32 LE by its mark",
         "\xFF\xFE\0\0"
         "c\0\0\0\xE9\0\0\0\n\0\0\0"s,
         "", "c\x82\r\n\x1A"},
        {"UTF-32 BE by its mark",
         "\0\0\xFE\xFF"
         "\0\0\0c\0\0\0\xE9\0\0\0\n"s,
         "", "c\x82\r\n\x1A"},
        {"Latin-1 named", "caf\xE9 cr\xE8me\n", "latin1", "caf\x82 cr\x8Ame\r\n\x1A"},
        {"Windows-1252 with German quotes",
         "\x84"
         "Anf\xFChrung\x93 don\x92t\n",
         "cp1252", "\"Anf\x81hrung\" don't\r\n\x1A", InputKind::Plain, OutsideCharacters::Substitute},
        {"KOI8-R named, its letters kept in line", "\xF0\xD2\xC9\xD7\xC5\xD4\n", "koi8-r",
         "error: t.txt: 6 characters have no code page 437 form:"},
        {"a byte the named encoding lacks", "ok\ncaf\xE9\n", "ascii",
         "error: t.txt:2:4: byte E9h is no ascii; name the encoding it is written in with --encoding (iconv -l "
         "lists them)"},
        {"ANSI bytes that are not UTF-8 are the PC's", "\x1b[1;33m\xDB\xDB\xB1\n", "", "~07~0E\xDB\xDB\xB1~07\r\n\x1A",
         InputKind::Ansi},
        {"ANSI in UTF-8 stays UTF-8", "\x1b[1;33m\xE2\x96\x88\n", "", "~07~0E\xDB~07\r\n\x1A", InputKind::Ansi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions options;
        options.kind = c.kind;
        options.iconvEncoding = c.iconvEncoding;
        // Both options are set from the same field, so a case that names an encoding also marks it
        // as given by the user.
        options.encodingGiven = !c.iconvEncoding.empty();
        options.outside = c.outside;
        options.sourceName = "t.txt";
        const std::string stored = storedFrom(c.source, options);
        // Errors are compared by their beginning only, since the message may go on, as after the
        // colon in the KOI8-R case.
        if (c.stored.starts_with("error: "))
            EXPECT_TRUE(stored.starts_with(c.stored)) << stored;
        else
            EXPECT_EQ(stored, c.stored);
    }
}

// The guess is only advice: the conversion still fails, and the reader has to repeat it with the
// option named in the message.
TEST(Encoding, NotUtf8IsAGuessNamedWithTheOptionThatReadsIt)
{
    struct Case {
        const char* what;
        std::string source;
        std::string hint;
    };
    const Case cases[] = {
        {"KOI8-R",
         "\xF0\xD2\xC9\xD7\xC5\xD4, \xCB\xC1\xCB \xC4\xC5\xCC\xC1? \xFC\xD4\xCF \xD0\xD2\xCF\xD7\xC5\xD2\xCB\xC1 "
         "\xCB\xCF\xC4\xC9\xD2\xCF\xD7\xCB\xC9 \xD4\xC5\xCB\xD3\xD4\xC1.\n",
         "t.txt:1:1: byte F0h is not UTF-8; it looks like KOI8-R (a guess): make it with --encoding KOI8-R (iconv -f "
         "KOI8-R -t utf-8 t.txt | less shows it so read)"},
        {"code page 866",
         "\x8F\xE0\xA8\xA2\xA5\xE2, \xAA\xA0\xAA \xA4\xA5\xAB\xA0? \x9D\xE2\xAE \xAF\xE0\xAE\xA2\xA5\xE0\xAA\xA0 "
         "\xAA\xAE\xA4\xA8\xE0\xAE\xA2\xAA\xA8 \xE2\xA5\xAA\xE1\xE2\xA0.\n",
         "(a guess): make it with --encoding IBM866"},
        {"Windows-1251",
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE \xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 "
         "\xEA\xEE\xE4\xE8\xF0\xEE\xE2\xEA\xE8 \xF2\xE5\xEA\xF1\xF2\xE0.\n",
         "(a guess): make it with --encoding WINDOWS-1251"},
        {"ISO-8859-7",
         "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xEA\xFC\xF3\xEC\xE5, \xE1\xF5\xF4\xFC \xE5\xDF\xED\xE1\xE9 \xDD\xED\xE1 "
         "\xEA\xE5\xDF\xEC\xE5\xED\xEF.\n",
         "(a guess): make it with --encoding ISO-8859-7"},
        {"Shift-JIS",
         "\x82\xB1\x82\xEA\x82\xCD\x93\xFA\x96{\x8C\xEA\x82\xCC\x83"
         "e\x83L\x83X\x83g\x82\xC5\x82\xB7\x81"
         "B\x95\xB6\x8E\x9A\x83R\x81[\x83h\x82\xCC\x94\xBB\x92\xE8\x81"
         "B\n",
         "(a guess): make it with --encoding SHIFT_JIS"},
        {"Windows-1252 with German quotes",
         "\x84"
         "Anf\xFChrung\x93 und \x84Gr\xFC\xDF"
         "e\x93 f\xFCr alle.\n",
         "(a guess): make it with --encoding WINDOWS-1252"},
        {"code page 437 art",
         "\xDA\xC4\xC4\xC4\xBF\n\xB3 Gr\x81\xE1"
         "e \xB3\n\xC0\xC4\xC4\xC4\xD9\n",
         "it looks like code page 437 (a guess): make it with --encoding cp437"},
        {"UTF-8 with Latin-1 mixed in", "Jos\xC3\xA9 and Ren\xC3\xA9 wrote it\nfix by Andr\xE9\n",
         "t.txt:2:12: byte E9h is not UTF-8; it mixes UTF-8 (2 characters) with bytes of another encoding, most "
         "likely Latin-1: no one --encoding reads both, so mend the lines that are not UTF-8 (this is the first)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions options;
        // The kind is set because the refusal belongs to plain text; as ANSI input, bytes that are
        // not UTF-8 would be taken as the PC's and converted.
        options.kind = InputKind::Plain;
        options.sourceName = "t.txt";
        const auto converted = toMarkup(bytesOf(c.source), options);
        ASSERT_FALSE(converted.ok());
        // The hint may stand anywhere in the message, so most cases give only the part that names
        // the guess.
        EXPECT_NE(converted.error().message.find(c.hint), std::string::npos) << converted.error().message;
    }
}

TEST(Encoding, IconvNamesAreKnownAndMarksFound)
{
    // The spellings vary on purpose in case, hyphens and underscores, as users type them.
    for (const char* name : {"utf8", "latin1", "cp1252", "koi8-r", "cp866", "shift_jis", "ISO-8859-7"})
        EXPECT_TRUE(iconvKnows(name)) << name;
    EXPECT_FALSE(iconvKnows("latin-99"));
    EXPECT_FALSE(iconvKnows(""));
    // FFh alone is only the first half of the UTF-16 LE mark, so an input that ends there has no
    // mark.
    EXPECT_FALSE(byteOrderMarkOf(bytesOf("\xFF")).has_value());
}

}  // namespace
}  // namespace selfview::convert
