// The hand-written screens of tests/screens/expected_screens.txt, held against the host viewer and
// the DOS viewer's own code under the emulator. The two engines share the platform services (line
// input, the screen), so a fault there makes them agree with each other and still shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/differential.h"
#include "fixtures.h"
#include "image/image_file.h"
#include "image/image_layout.h"
#include "image/layout.h"
#include "platform/key_script.h"

namespace selfview::testing {
namespace {

// One cell whose attribute a case pins down; row and column count from 0 at the top left of the
// screen.
struct CellColour {
    int row = 0;
    int column = 0;
    std::uint8_t attribute = 0;
};

struct ScreenCase {
    std::string name;
    int line = 0;  // where the case starts in the file
    std::string storedText;
    std::string keys;
    // Indexed by screen row. A row the case does not mention stays empty and is therefore expected
    // to be blank, not ignored.
    std::vector<std::string> rows = std::vector<std::string>(layout::kScreenRows);
    // Unlike a row, an empty status means it is not checked.
    std::string status;
    std::vector<CellColour> colours;
    bool hostOnly = false;
};

// "\\", "\xHH" and "<N*c>" spelled out.
std::string expandBytes(const std::string& text)
{
    // A form that is cut short, such as a backslash at the end, falls through to the last branch
    // and is copied as it stands. "\x41" takes the two digits after the x, adds 'A' and skips 3,
    // with the loop's own step passing the fourth character.
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\\') {
            bytes += '\\';
            ++at;
        } else if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(text.substr(at + 2, 2), nullptr, 16));
            // The first '>' must stand exactly two places after the '*', so '>' itself cannot be
            // the repeated character. "<3*=>" has its star at 2 and '>' at 4: it yields "===" and
            // leaves the index on the '>'. The part before the star must be a number, or stoul
            // throws.
            at += 3;
        } else if (text[at] == '<' && text.find('*', at) != std::string::npos &&
                   text.find('>', at) == text.find('*', at) + 2) {
            const std::size_t star = text.find('*', at);
            bytes += std::string(std::stoul(text.substr(at + 1, star - at - 1)), text[star + 1]);
            at = star + 2;
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

// The first word of a line selects what it adds to the current case: "case" starts afresh and
// "end" stores the result. If the file cannot be opened, the list comes back empty and the test's
// own check stops there.
std::vector<ScreenCase> readCases()
{
    std::ifstream file(SELFVIEW_EXPECTED_SCREENS);
    EXPECT_TRUE(file) << "cannot read " << SELFVIEW_EXPECTED_SCREENS;
    std::vector<ScreenCase> cases;
    std::string line;
    int lineNumber = 0;
    ScreenCase current;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        // Just one space is taken as the separator, so further leading spaces remain part of the
        // text.
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::istringstream numbers(rest);
        if (word == "case") {
            current = ScreenCase{};
            current.name = rest;
            current.line = lineNumber;
        } else if (word == "text") {
            current.storedText += expandBytes(rest) + "\r\n";
        } else if (word == "numbered") {
            int first = 0, last = 0;
            // Both ends are included: "numbered 1 3" adds three lines.
            numbers >> first >> last;
            for (int n = first; n <= last; ++n)
                current.storedText += "Line " + std::to_string(n) + "\r\n";
        } else if (word == "keys") {
            current.keys = rest;
        } else if (word == "row") {
            // A number with nothing after it expects a blank row. at() throws for a row beyond the
            // screen instead of writing past the vector.
            const std::size_t after = rest.find(' ');
            current.rows.at(std::stoul(rest.substr(0, after))) =
                after == std::string::npos ? "" : expandBytes(rest.substr(after + 1));
        } else if (word == "rows") {
            int row = 0, first = 0, last = 0;
            numbers >> row >> first >> last;
            for (int n = first; n <= last; ++n)
                current.rows.at(static_cast<std::size_t>(row++)) = "Line " + std::to_string(n);
        } else if (word == "status") {
            current.status = rest;
        } else if (word == "attr") {
            CellColour colour;
            // Read as text first, because >> into a std::uint8_t would take a single character and
            // not a hex number.
            std::string hex;
            numbers >> colour.row >> colour.column >> hex;
            colour.attribute = static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16));
            current.colours.push_back(colour);
        } else if (word == "engines") {
            current.hostOnly = rest == "host";
        } else if (word == "end") {
            // The end-of-text byte is added only here, so text and numbered lines can be mixed in
            // any order before it.
            current.storedText += '\x1A';
            cases.push_back(current);
        } else {
            ADD_FAILURE() << SELFVIEW_EXPECTED_SCREENS << ":" << lineNumber << ": unknown word " << word;
        }
    }
    return cases;
}

std::string windowRow(const ViewSnapshot& snapshot, int row)
{
    // A snapshot stores two bytes per cell, character then attribute, row after row. On 80
    // columns, row 1 starts at byte 160.
    std::string text;
    for (int column = 0; column < layout::kScreenColumns; ++column)
        text += static_cast<char>(snapshot.screen[2 * (row * layout::kScreenColumns + column)]);
    return text;
}

std::uint8_t attributeAt(const ViewSnapshot& snapshot, int row, int column)
{
    // The odd byte of the pair: row 1, column 0 is at 161 on 80 columns.
    return snapshot.screen[2 * (row * layout::kScreenColumns + column) + 1];
}

void expectScreen(const ScreenCase& expected, const ViewSnapshot& shown, const char* engine)
{
    for (int row = layout::kWindowFirstRow; row <= layout::kWindowLastRow; ++row) {
        std::string want = expected.rows[static_cast<std::size_t>(row)];
        // Pads with blanks to the full width, so leftovers to the right of the expected text also
        // fail the comparison.
        want.resize(layout::kScreenColumns, ' ');
        EXPECT_EQ(windowRow(shown, row), want) << engine << ", row " << row;
    }
    if (!expected.status.empty()) {
        const std::string status = windowRow(shown, layout::kStatusScreenRow);
        // Compares from "Row=" on and only as far as the case's text reaches; whatever stands
        // before or after it is left open.
        EXPECT_EQ(status.substr(status.find("Row="), expected.status.size()), expected.status) << engine;
    }
    for (const CellColour& colour : expected.colours)
        EXPECT_EQ(attributeAt(shown, colour.row, colour.column), colour.attribute)
            << engine << ", row " << colour.row << ", column " << colour.column;
}

TEST(ExpectedScreens, EveryEngineShowsWhatTheRulesSay)
{
    const auto cases = readCases();
    ASSERT_FALSE(cases.empty());
    for (const ScreenCase& expected : cases) {
        SCOPED_TRACE(std::string(SELFVIEW_EXPECTED_SCREENS) + ":" + std::to_string(expected.line) + ": " +
                     expected.name);
        const auto keys = platform::parseKeyScript(expected.keys);
        ASSERT_TRUE(keys) << keys.error().message;
        // The image as a file is one the loader takes.
        const auto loaded = loadImage(imageFileBytes(*documentSegment(expected.storedText)), "the case's image");
        ASSERT_TRUE(loaded) << loaded.error().message;
        for (const Engine engine : {Engine::Host, Engine::Dos}) {
            if (engine == Engine::Dos && expected.hostOnly)
                continue;
            const char* engineName = engine == Engine::Host ? "host viewer" : "DOS viewer";
            const EngineRun run = runEngine(engine, expected.storedText, expected.keys);
            ASSERT_FALSE(run.failure) << engineName << ": " << *run.failure;
            // The snapshot taken when the key after the script's last one is asked for.
            ASSERT_GT(run.snapshots.size(), keys->size()) << engineName;
            expectScreen(expected, run.snapshots[keys->size()], engineName);
        }
    }
}

}  // namespace
}  // namespace selfview::testing
