/*
 * Builds the text report on one document image and lists the bookmark markers in it. describeImage
 * has the image checked first, and that result decides how far it goes: the headers are described
 * once the file reaches the text, the lines and bookmarks only when no problem is fatal, and the
 * problems always close the report before the verdict. The describing helpers append to one shared
 * string, so the order of their calls is the order of the report. They do no checking of their own
 * and rely on the check having gone before.
 */
#include "image/describe.h"

#include <algorithm>
#include <string_view>

#include "image/cp437.h"
#include "image/fixed_data.h"
#include "image/image_file.h"
#include "image/mz_header.h"
#include "image/report_format.h"
#include "image/text_model.h"

namespace selfview {
namespace {

using report::decimal;
using report::hexWord;

// "1 byte", "2 bytes": the empty document and the one-line note are common enough to read right.
std::string counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    return decimal(count) + " " + std::string(count == 1 ? one : many);
}

// Line numbers here are 0-based; the report adds 1 when it prints them.
struct LineFacts {
    std::uint16_t longestLine = 0;
    std::uint32_t longestBytes = 0;
    std::uint16_t widestLine = 0;
    std::uint32_t widestCells = 0;
};

// Longest in stored bytes and widest in cells, each read as the drawer reads the line.
LineFacts lineFacts(const Segment& segment)
{
    LineFacts facts;
    const LineTable table(segment);
    for (std::uint16_t line = 0; line < table.textLineCount(); ++line) {
        const LineReader reader(segment, table.lineStart(line), LineEnd::CarriageReturnOrLineFeed);
        const std::uint32_t bytes = reader.length();
        std::uint32_t cells = 0;
        // The comparison yields 0 or 1, so only shown bytes count as cells while markup adds
        // nothing.
        forEachMarkup(reader, [&cells](const Markup& markup) { cells += markup.kind == Markup::Kind::Shown; });
        if (bytes > facts.longestBytes)
            facts.longestLine = line, facts.longestBytes = bytes;
        if (cells > facts.widestCells)
            facts.widestLine = line, facts.widestCells = cells;
    }
    return facts;
}

std::string titleText(const Segment& segment)
{
    std::string title;
    for (Address at = layout::kTitleRow; at < layout::kTitleRow + layout::kScreenColumns; ++at)
        cp437::appendUtf8(title, cp437::glyphOf(segment.byte(at)));
    // The NULs around the title have already become blanks and are trimmed with them. Searching
    // bytes is enough, since a space never occurs inside a multi-byte UTF-8 sequence.
    const auto first = title.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // With the first non-blank at 4 and the last at 74, the length is 74 - 4 + 1 = 71.
    return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

void describeHeaders(std::string& out, std::span<const std::uint8_t> file, const Segment& segment)
{
    // Read from the file and not from the segment, because segmentFromFile leaves the MZ header
    // out.
    auto field = [file](std::size_t offset) { return hexWord(mz::wordAt(file, offset)); };
    out += "MZ header: last page " + field(mz::kLastPageBytes) + ", pages " + field(mz::kPageCount) +
           ", minimum extra paragraphs " + field(mz::kMinExtraParagraphs) + ", SS:SP " + field(mz::kInitialSs) + ":" +
           field(mz::kInitialSp) + ", CS:IP " + field(mz::kInitialCs) + ":" + field(mz::kInitialIp) + "\n";
    const DocumentHeader header(segment);
    // drawRow is a word in the header, though the viewer only ever uses its low byte.
    out += "DocumentHeader at " + hexWord(layout::kDocumentHeader) + ": topLine " + std::to_string(header.topLine()) +
           ", columnOffset " + std::to_string(header.columnOffset()) + ", drawRow " +
           decimal(segment.word(layout::kDrawRow)) + ", textLength " + decimal(header.textLength()) + " (" +
           hexWord(header.textLength()) + "), lineCount " + decimal(header.lineCount()) + ", lineTableAddress " +
           hexWord(header.lineTableAddress()) + "\n";
    out += "Title row: \"" + titleText(segment) + "\"\n";
}

void describeDocument(std::string& out, const Segment& segment)
{
    const DocumentHeader header(segment);
    const std::uint32_t textLength = header.textLength();
    const std::uint32_t lineCount = header.lineCount();
    const std::uint32_t table = header.lineTableAddress();
    // Two bytes an entry, in 32 bits so that the sum cannot wrap at 64 KB: 3 entries from 1000h
    // end at 1006h, and the last byte printed is 1005h.
    const std::uint32_t tableEnd = table + 2 * lineCount;
    out += "Text: " + counted(textLength, "byte", "bytes") + " at " + hexWord(layout::kText) + "-" +
           hexWord(layout::kText + textLength - 1) + ", " + counted(lineCount - 1, "line", "lines") + "\n";
    // The last entry marks the end and starts no line, so a count of 1 means an empty document
    // with no longest line to name.
    if (lineCount > 1) {
        const LineFacts facts = lineFacts(segment);
        out += "Longest line: line " + decimal(facts.longestLine + 1u) + ", " +
               counted(facts.longestBytes, "stored byte", "stored bytes") + "; widest: line " +
               decimal(facts.widestLine + 1u) + ", " +
               counted(facts.widestCells, "visible character", "visible characters") + " (the window shows 80)\n";
    }
    // The subtraction cannot go below zero here, as checkImage makes a table past the stack top
    // fatal and such an image is never described this far.
    out += "LineTable: " + counted(lineCount, "entry", "entries") + " at " + hexWord(table) + "-" +
           hexWord(tableEnd - 1) + "; " + decimal(layout::kStackTop - tableEnd) +
           " bytes left below the stack top FFFEh\n";

    const auto bookmarks = findBookmarks(segment);
    if (bookmarks.empty()) {
        out += "Bookmarks: none\n";
        return;
    }
    out += "Bookmarks (line as Row shows it; column as Col shows after the jump: the stored byte position of "
           "the tilde + 1, markup counted):\n";
    for (const auto& bookmark : bookmarks) {
        const int key = fixed::functionKeyOfBookmark(bookmark.digit);
        out += "  F" + std::to_string(key) + (key < 10 ? " " : "") + " ~#" + static_cast<char>(bookmark.digit) +
               " line " + decimal(bookmark.line + 1u) + ", column " + decimal(bookmark.tildePosition + 1) + "\n";
    }
}

}  // namespace

// Each search resumes behind the marker just found; resuming at the tilde itself would find the
// same one for ever. A digit used twice gives two entries.
std::vector<Bookmark> findBookmarks(const Segment& segment)
{
    std::vector<Bookmark> bookmarks;
    const LineTable table(segment);
    for (std::uint16_t line = 0; line < table.textLineCount(); ++line) {
        const LineReader reader(segment, table.lineStart(line), LineEnd::CarriageReturn);
        for (auto marker = nextMarker(reader, 0); marker;
             marker = nextMarker(reader, marker->tildeDistance + kMarkerBytes))
            bookmarks.push_back({marker->digit, line, marker->tildeDistance});
    }
    return bookmarks;
}

std::string describeImage(std::span<const std::uint8_t> fileBytes, std::string_view fileName)
{
    const auto problems = checkImage(fileBytes);
    const bool viewable = !hasFatalProblem(problems);
    std::string out = std::string(fileName) + ": " + decimal(fileBytes.size()) + " bytes\n";
    // Shorter files lack some of the fixed zones, so neither the header fields nor the title can
    // be read from them.
    if (fileBytes.size() >= layout::fileOffset(layout::kText)) {
        const auto segment = segmentFromFile(fileBytes);
        describeHeaders(out, fileBytes, *segment);
        // Lines and bookmarks only mean something once the table has been found sound.
        if (viewable)
            describeDocument(out, *segment);
    }
    if (problems.empty()) {
        out += "Problems: none\n";
    } else {
        out += "Problems:\n";
        // Errors come before warnings because checkImage returns them in that order.
        for (const auto& problem : problems)
            out += std::string(problem.severity == ImageProblem::Severity::Fatal ? "  error: " : "  warning: ") +
                   problem.message + "\n";
    }
    out += viewable ? "Viewable: yes\n" : "Viewable: no\n";
    return out;
}

}  // namespace selfview
