// The ANSI pre-reader alone, against any bytes and any canvas width. What it passes must be in
// the small grammar the terminal emulator is known to handle, checked here by a reading of that
// grammar of its own: every CSI with at most 16 parameters of at most four digits, one of the
// played finals and no repeat; no string sequence, no change of character set and no C1
// control; only the controls that move the cursor, LF always after CR; valid UTF-8, combining
// marks only right after a character and at most four of them; no wide character on a
// one-column canvas. A repeat never writes more than a row, so the output stays within a bound
// of the input.
//
// The first byte is the width, 1 to 256 columns; the rest is the text.
#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/ansi_pre_reader.h"
#include "image/cp437.h"

namespace {

using namespace selfview;

[[noreturn]] void fail(const char* what, std::string_view played, std::size_t at)
{
    std::fprintf(stderr, "%s at byte %zu of the played text:\n", what, at);
    for (const char byte : played)
        std::fprintf(stderr, "%02X ", static_cast<unsigned char>(byte));
    std::fprintf(stderr, "\n");
    std::abort();
}

class Recorder : public convert::PreReaderSink {
public:
    void play(std::string_view bytes) override { played += bytes; }
    void saveCursor() override {}
    void restoreCursor() override {}
    void bookmark(int digit) override
    {
        if (digit < 0 || digit > 9)
            std::abort();
    }
    void windowColour(std::uint8_t) override {}
    std::string played;
};

bool marks(char32_t character)
{
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME ||
           category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_CN ||
           utf8proc_charwidth(static_cast<utf8proc_int32_t>(character)) == 0;
}

// The index after the CSI that starts at `at` (just after ESC [), or a failure.
std::size_t checkCsi(std::string_view played, std::size_t at)
{
    constexpr std::string_view kFinals = "@ABCDEFGHIJKLMPSTXZ`adefgmrhl";
    const std::size_t start = at;
    const bool privateMode = at < played.size() && played[at] == '?';
    if (privateMode)
        ++at;
    int parameters = 1;
    int digits = 0;
    std::string number;
    for (; at < played.size(); ++at) {
        const char byte = played[at];
        if (byte >= '0' && byte <= '9') {
            if (++digits > 4)
                fail("a CSI number of more than four digits", played, start);
            number.push_back(byte);
            continue;
        }
        if (byte == ';') {
            if (++parameters > convert::kMaxCsiParameters)
                fail("a CSI with more than 16 parameters", played, start);
            digits = 0;
            number.clear();
            continue;
        }
        if (kFinals.find(byte) == std::string_view::npos)
            fail("a CSI the emulator is not given", played, start);
        const bool mode = byte == 'h' || byte == 'l';
        if (privateMode && (!mode || parameters != 1 || (number != "6" && number != "7")))
            fail("a private CSI other than origin or autowrap mode", played, start);
        if (!privateMode && mode && (parameters != 1 || number != "4"))
            fail("a mode other than insert", played, start);
        return at + 1;
    }
    fail("a CSI cut short", played, start);
}

void checkGrammar(std::string_view played, int columns)
{
    bool afterCharacter = false;
    int marksInARow = 0;
    std::size_t at = 0;
    while (at < played.size()) {
        const auto byte = static_cast<std::uint8_t>(played[at]);
        if (byte == 0x1B) {
            afterCharacter = false;
            const std::string_view rest = played.substr(at + 1);
            if (rest.starts_with("[")) {
                at = checkCsi(played, at + 2);
                continue;
            }
            if (!rest.empty() && std::string_view("78DEMH").find(rest[0]) != std::string_view::npos) {
                at += 2;
                continue;
            }
            fail("an escape sequence the emulator is not given", played, at);
        }
        if (byte < 0x20 || byte == 0x7F) {
            afterCharacter = false;
            const bool screenControl = byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0B || byte == 0x0C ||
                                       byte == 0x0D || byte == 0x0E || byte == 0x0F;
            if (!screenControl)
                fail("a control the screen does not act on", played, at);
            if (byte == 0x0A && (at == 0 || played[at - 1] != '\r'))
                fail("LF without CR", played, at);
            ++at;
            continue;
        }
        const auto decoded = cp437::decodeUtf8(played, at);
        if (!decoded)
            fail("a byte that is not UTF-8", played, at);
        const char32_t character = decoded->character;
        if ((character >= 0x80 && character <= 0x9F) || character == 0xFFFE || character == 0xFFFF)
            fail("a C1 control or a noncharacter", played, at);
        if (marks(character)) {
            if (!afterCharacter || ++marksInARow > convert::kMaxCombiningMarks)
                fail("a combining mark with no character or too many on one", played, at);
        } else {
            if (columns < 2 && utf8proc_charwidth(static_cast<utf8proc_int32_t>(character)) >= 2)
                fail("a wide character on a one-column canvas", played, at);
            afterCharacter = true;
            marksInARow = 0;
        }
        at += decoded->length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int columns = data[0] + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    Recorder recorder;
    convert::AnsiPreReader reader(columns, recorder);
    reader.read(text);
    checkGrammar(recorder.played, columns);
    // A repeat writes at most a row of a character with its marks (20 bytes of UTF-8 a cell) for
    // its four bytes; everything else is at most twice as long as it was (LF as CR LF).
    const std::size_t bound = 2 * text.size() + 16 + text.size() * static_cast<std::size_t>(columns) * 20 / 3;
    if (recorder.played.size() > bound)
        fail("more played than the input can give", recorder.played, 0);
    return 0;
}
