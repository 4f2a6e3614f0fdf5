// The bounded reading of terminal text before the emulator sees it. Outside text is hostile by
// default, and the emulator's parser is not bounded everywhere (too many parameters overrun its
// array; a repeat with nothing to repeat never ends), so nothing reaches it but a small grammar
// this reader writes itself: UTF-8 text, a few controls, and the escape sequences it knows, each
// written anew in a form the emulator handles safely. Everything else is dropped and counted by
// name. The reader also does the rewrites a terminal would: LF as CR LF (a tty's onlcr), CSI s
// and u as saving and restoring the cursor (DECSLRM is never meant without DECLRMM), a repeat as
// the characters repeated, the DEC line-drawing set as the characters it draws; and it reads
// this program's own bookmark and window-colour strings (`own_strings.h`).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace selfview::convert {

// The emulator's parser keeps 16 parameters; a 17th overruns it.
inline constexpr int kMaxCsiParameters = 16;
// Larger numbers mean nothing on a screen of at most 1,000 columns and keep the emulator's
// arithmetic far from overflowing.
inline constexpr long kMaxCsiNumber = 9999;
// Combining marks kept on one character; the emulator's cell holds six code points.
inline constexpr int kMaxCombiningMarks = 4;
// The most of a string sequence's body (OSC, DCS, APC, PM, SOS) that is ever looked at.
inline constexpr std::size_t kMaxStringBodyBytes = 256;

// Where the reader hands what it read.
class PreReaderSink {
public:
    virtual ~PreReaderSink() = default;
    // Bytes in the reader's grammar, to be played as they come.
    virtual void play(std::string_view bytes) = 0;
    virtual void saveCursor() = 0;
    virtual void restoreCursor() = 0;
    virtual void bookmark(int digit) = 0;
    virtual void windowColour(std::uint8_t attribute) = 0;
    // True once the sink wants no more: the reader stops at the next sequence or line.
    virtual bool full() const { return false; }
};

struct PreReadReport {
    // What was dropped, by the name of its kind ("CSI ?1000h (mouse mode)"), in the order first met.
    std::vector<std::pair<std::string, std::uint64_t>> dropped;
    std::uint64_t droppedTotal() const;
    // A Ctrl-Z with text after it: where it stood and how much it would have hidden.
    std::uint32_t ctrlZLine = 0;  // 0 for none
    std::uint64_t bytesAfterCtrlZ = 0;
    std::uint32_t linesAfterCtrlZ = 0;  // the line ends among those bytes
};

class AnsiPreReader {
public:
    // `columns` bounds a repeat, as a terminal's row does.
    AnsiPreReader(int columns, PreReaderSink& sink);

    // Reads the whole text, or up to where the sink is full; a Ctrl-Z followed by nothing but
    // padding (NUL, Ctrl-Z, blanks and line ends) ends it.
    void read(std::string_view text);

    // The line of the input being read, from 1.
    std::uint32_t line() const { return line_; }
    const PreReadReport& report() const { return report_; }

private:
    std::size_t readEscape(std::string_view text, std::size_t at);
    std::size_t readCsi(std::string_view text, std::size_t at);
    std::size_t readString(std::string_view text, std::size_t at, char introducer);
    std::size_t readText(std::string_view text, std::size_t at);
    void control(std::uint8_t byte);
    void csi(const std::string& leader, const std::vector<long>& numbers, const std::string& separators,
             const std::string& intermediates, char final);
    void modes(const std::string& leader, const std::vector<long>& numbers, char final);
    void stringSequence(char introducer, std::string_view body);
    void drop(const std::string& name);
    void emit(std::string_view bytes);
    void flush();
    void noteCtrlZ(std::string_view text, std::size_t at);

    int columns_;
    PreReaderSink& sink_;
    PreReadReport report_;
    std::map<std::string, std::size_t> droppedIndex_;
    std::string pending_;
    std::string lastGlyph_;  // the last character written on this row, with its marks
    int marksOnGlyph_ = 0;
    bool afterGlyph_ = false;  // nothing written since lastGlyph_: a mark may follow
    bool lineDrawingG0_ = false;
    bool lineDrawingG1_ = false;
    bool shifted_ = false;  // SO: G1 in use
    std::uint32_t line_ = 1;
};

}  // namespace selfview::convert
