#include "image/split_plan.h"

#include <algorithm>

#include "image/image_layout.h"
#include "image/report_format.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview {

using report::grouped;

bool headerHoldsCtrlZ(std::uint64_t fileBytes)
{
    const auto header = mzHeaderFor(static_cast<std::uint32_t>(fileBytes));
    return std::ranges::find(header, kCtrlZ) != header.end();
}

namespace {

// How many characters more, and how many fewer, make a file whose MZ header holds no 1Ah: the
// page count alone keeps one for 512 sizes in a row. 0 where no such size is within the image's room.
struct CtrlZFreeDistances {
    std::uint32_t more = 0;
    std::uint32_t fewer = 0;
};

CtrlZFreeDistances ctrlZFreeDistances(std::uint32_t fileBytes)
{
    // The smallest image holds one empty line; the largest ends where the document's room does.
    constexpr std::uint32_t kSmallest = layout::fileOffset(layout::kText) + 2 + 1 + 2 * 2;
    constexpr std::uint32_t kLargest = layout::fileOffset(static_cast<layout::Address>(kDocumentEndLimit));
    CtrlZFreeDistances distances;
    for (std::uint32_t size = fileBytes + 1; size <= kLargest && distances.more == 0; ++size) {
        if (!headerHoldsCtrlZ(size))
            distances.more = size - fileBytes;
    }
    for (std::uint32_t size = fileBytes - 1; size >= kSmallest && size < fileBytes && distances.fewer == 0; --size) {
        if (!headerHoldsCtrlZ(size))
            distances.fewer = fileBytes - size;
    }
    return distances;
}

// Where each stored line starts; the last entry is where the final 1Ah lies.
std::vector<std::uint32_t> lineStartsOf(const StoredText& text)
{
    std::vector<std::uint32_t> starts{0};
    for (std::uint32_t at = 0; at + 1 < text.bytes.size(); ++at) {
        if (text.bytes[at] == kCarriageReturn && text.bytes[at + 1] == kLineFeed)
            starts.push_back(at + 2);
    }
    return starts;
}

// A part of the stored text: lines [first, end), and the colour escape that carries the colour
// in force into it.
struct Part {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::vector<std::uint8_t> carriedColour;
};

class PartPlanner {
public:
    explicit PartPlanner(const StoredText& text) : text_(text), starts_(lineStartsOf(text)) {}

    std::uint32_t lineCount() const { return static_cast<std::uint32_t>(starts_.size() - 1); }
    std::uint64_t storedBytes() const { return text_.bytes.size() + 2 * (std::uint64_t{lineCount()} + 1); }

    // How many lines from `first` one image holds after `prefixBytes` of carried colour.
    std::uint32_t linesThatFit(std::uint32_t first, std::size_t prefixBytes) const
    {
        auto bytesFor = [&](std::uint32_t lines) {
            return std::uint64_t{starts_[first + lines]} - starts_[first] + prefixBytes + 1 +
                   2 * (std::uint64_t{lines} + 1);
        };
        std::uint32_t low = 0;
        std::uint32_t high = lineCount() - first;
        while (low < high) {
            const std::uint32_t middle = (low + high + 1) / 2;
            if (bytesFor(middle) <= kDocumentRoomBytes)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    // Parts that each fit one image, cut at line ends: at a bookmark or after a blank line where
    // one is near the last line that fits. Nothing if a single line is too long for an image.
    std::vector<Part> plan() const
    {
        std::vector<Part> parts;
        std::uint8_t attribute = kDefaultAttribute;
        std::uint32_t first = 0;
        do {
            Part part{first, first, {}};
            if (attribute != kDefaultAttribute && !startsWithColour(first))
                part.carriedColour = colourEscapeBytes(attribute);
            const std::uint32_t fitting = linesThatFit(first, part.carriedColour.size());
            if (fitting == 0 && first < lineCount())
                return {};
            part.end = first + fitting == lineCount() ? lineCount() : cutNear(first, first + fitting);
            // A size whose header holds a 1Ah would stop a TYPE listing there: a line less avoids it.
            if (part.end < lineCount() && part.end > first + 1 && headerHoldsCtrlZ(part))
                --part.end;
            for (std::uint32_t line = first; line < part.end; ++line)
                attribute = attributeAfter(line, attribute);
            first = part.end;
            parts.push_back(std::move(part));
        } while (first < lineCount());
        return parts;
    }

    std::vector<std::uint8_t> textOf(const Part& part) const
    {
        std::vector<std::uint8_t> bytes = part.carriedColour;
        bytes.insert(bytes.end(), text_.bytes.begin() + starts_[part.first], text_.bytes.begin() + starts_[part.end]);
        bytes.push_back(kCtrlZ);
        return bytes;
    }

private:
    static constexpr std::uint8_t kDefaultAttribute = layout::kStoredAttribute;

    std::span<const std::uint8_t> line(std::uint32_t index) const
    {
        return std::span(text_.bytes).subspan(starts_[index], starts_[index + 1] - starts_[index] - 2);
    }

    StoredLineReader drawnLine(std::uint32_t index) const
    {
        return StoredLineReader(line(index), LineEnd::CarriageReturnOrLineFeed);
    }

    // The colour the viewer has after drawing the line, paging down.
    std::uint8_t attributeAfter(std::uint32_t index, std::uint8_t attribute) const
    {
        ColourCarry carry(attribute);
        forEachMarkup(drawnLine(index), [&](const Markup& markup) { carry.take(markup); });
        return carry.carried();
    }

    bool startsWithColour(std::uint32_t index) const
    {
        const auto bytes = line(index);
        return bytes.size() >= 3 && readMarkup(bytes[0], bytes[1], bytes[2]).kind == Markup::Kind::Colour;
    }

    bool isBlank(std::uint32_t index) const
    {
        bool blank = true;
        forEachMarkup(drawnLine(index), [&](const Markup& markup) {
            blank = blank && (markup.kind != Markup::Kind::Shown || markup.value == ' ');
        });
        return blank;
    }

    // A marker the bookmark jump would find.
    bool holdsBookmark(std::uint32_t index) const
    {
        return nextMarker(StoredLineReader(line(index), LineEnd::CarriageReturn), 0).has_value();
    }

    // The line to start the next part with: `limit` itself, or the nearest line before it that
    // holds a bookmark or follows a blank line, within the last eighth of the part.
    std::uint32_t cutNear(std::uint32_t first, std::uint32_t limit) const
    {
        const std::uint32_t reach = std::min<std::uint32_t>((limit - first) / 8, 200);
        for (std::uint32_t cut = limit; cut > first + 1 && cut + reach >= limit; --cut) {
            if (holdsBookmark(cut) || isBlank(cut - 1))
                return cut;
        }
        return limit;
    }

    bool headerHoldsCtrlZ(const Part& part) const
    {
        const std::uint64_t textBytes = part.carriedColour.size() + starts_[part.end] - starts_[part.first] + 1;
        return selfview::headerHoldsCtrlZ(layout::fileOffset(layout::kText) + textBytes +
                                          2 * (std::uint64_t{part.end - part.first} + 1));
    }

    static std::vector<std::uint8_t> colourEscapeBytes(std::uint8_t attribute)
    {
        const std::string escape = colourEscape(attribute);
        return {escape.begin(), escape.end()};
    }

    const StoredText& text_;
    std::vector<std::uint32_t> starts_;
};

}  // namespace

std::string ctrlZFreeAdvice(std::uint32_t fileBytes)
{
    const auto distances = ctrlZFreeDistances(fileBytes);
    auto characters = [](std::uint32_t count) { return grouped(count) + (count == 1 ? " character" : " characters"); };
    if (distances.more != 0 && distances.fewer != 0)
        return "add " + characters(distances.more) + " to a line, or take " + characters(distances.fewer) +
               " away, to avoid it";
    if (distances.more != 0)
        return "add " + characters(distances.more) + " to a line to avoid it";
    if (distances.fewer != 0)
        return "take " + characters(distances.fewer) + " away from a line to avoid it";
    return "no text of a size near it avoids it";
}

SplitPlan planSplit(const StoredText& text)
{
    const PartPlanner planner(text);
    SplitPlan plan{planner.lineCount(), planner.storedBytes(), planner.linesThatFit(0, 0), {}};
    if (plan.storedBytes <= kDocumentRoomBytes)
        return plan;
    for (const Part& part : planner.plan())
        plan.parts.push_back(PlannedPart{planner.textOf(part), part.first});
    return plan;
}

}  // namespace selfview
