#include "image/image_layout.h"

#include <algorithm>
#include <string>

#include "image/fixed_data.h"
#include "image/text_bytes.h"

namespace selfview {
namespace {

void copyInto(Segment& segment, Address address, std::span<const std::uint8_t> bytes)
{
    std::ranges::copy(bytes, segment.bytesAt(address, bytes.size()).begin());
}

void copyInto(Segment& segment, Address address, std::string_view text)
{
    copyInto(segment, address, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void putLittleEndian(std::array<std::uint8_t, layout::kMzHeaderBytes>& header, std::size_t at, std::uint16_t value)
{
    header[at] = static_cast<std::uint8_t>(value);
    header[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

Result<TitleRow> titleRowFor(std::string_view phrase)
{
    if (phrase.size() > fixed::kTitlePhraseMaxBytes)
        return Error{"the title phrase has " + std::to_string(phrase.size()) + " characters; at most " +
                     std::to_string(fixed::kTitlePhraseMaxBytes) + " fit beside \"" +
                     std::string(fixed::kTitleSecondPhrase) + "\""};
    TitleRow row{};
    std::ranges::fill(row, ' ');
    std::fill_n(row.begin(), fixed::kTitleLeadingNuls, 0);
    std::fill_n(row.end() - fixed::kTitleTrailingNuls, fixed::kTitleTrailingNuls, 0);
    std::ranges::copy(phrase, row.begin() + fixed::kTitleLeadingNuls);
    std::ranges::copy(fixed::kTitleSecondPhrase,
                      row.end() - fixed::kTitleTrailingNuls - fixed::kTitleSecondPhrase.size());
    return row;
}

Result<void> layOutImage(Segment& segment, std::span<const std::uint8_t> storedText, const ImageParts& parts)
{
    if (parts.codeZone.size() > layout::kCodeZoneBytes)
        return Error{"the viewer's code is " + std::to_string(parts.codeZone.size()) + " bytes; the code zone holds " +
                     std::to_string(layout::kCodeZoneBytes)};
    std::vector<Address> lineStarts{layout::kText};
    for (std::size_t at = 0; at + 1 < storedText.size(); ++at) {
        if (storedText[at] == kCarriageReturn && storedText[at + 1] == kLineFeed)
            lineStarts.push_back(static_cast<Address>(layout::kText + at + 2));
    }
    const std::uint32_t tableAddress = layout::kText + storedText.size();
    const std::uint32_t end = tableAddress + 2 * lineStarts.size();
    if (storedText.empty() || end > layout::kStackTop)
        return Error{"the text and its line table end at " + std::to_string(end) + "; the segment's stack starts at " +
                     std::to_string(layout::kStackTop)};

    const auto mainDisplacement = static_cast<std::uint16_t>(layout::kCodeZone - (layout::kEntryCall + 3));
    segment.setByte(layout::kEntryCall, layout::kCallNearOpcode);
    segment.setWord(layout::kEntryCall + 1, mainDisplacement);
    segment.setByte(layout::kEntryEnd, layout::kIntOpcode);
    segment.setByte(layout::kEntryEnd + 1, layout::kProgramEndInterrupt);
    copyInto(segment, layout::kBanner, fixed::kBanner);
    segment.setByte(layout::kBannerEnd, kCtrlZ);
    copyInto(segment, layout::kCodeZone, parts.codeZone);
    copyInto(segment, layout::kWritePrompt, fixed::kWritePrompt);
    segment.setByte(layout::kFileNameBuffer, layout::kLineInputCapacity);
    segment.setByte(layout::kCurrentAttribute, layout::kStoredAttribute);
    copyInto(segment, layout::kStatusTemplate, fixed::kStatusTemplate);
    copyInto(segment, layout::kKeyTable, fixed::kKeyTable);
    segment.setByte(layout::kKeyTableEnd, 0);
    copyInto(segment, layout::kTitleRow, parts.titleRow);
    segment.setByte(layout::kSearchBuffer, layout::kLineInputCapacity);
    copyInto(segment, layout::kSearchPrompt, fixed::kSearchPrompt);

    segment.setWord(layout::kTopLine, 0);
    segment.setWord(layout::kColumnOffset, 0);
    segment.setWord(layout::kDrawRow, 0);
    segment.setWord(layout::kTextLength, static_cast<std::uint16_t>(storedText.size()));
    segment.setWord(layout::kLineCount, static_cast<std::uint16_t>(lineStarts.size()));
    segment.setWord(layout::kLineTableAddress, static_cast<std::uint16_t>(tableAddress));
    copyInto(segment, layout::kText, storedText);
    for (std::size_t line = 0; line < lineStarts.size(); ++line)
        segment.setWord(static_cast<Address>(tableAddress + 2 * line), lineStarts[line]);
    return {};
}

std::uint32_t imageEnd(const Segment& segment)
{
    const std::uint32_t tableAddress = segment.word(layout::kLineTableAddress);
    return std::min<std::uint32_t>(tableAddress + 2u * segment.word(layout::kLineCount), layout::kSegmentBytes);
}

std::array<std::uint8_t, layout::kMzHeaderBytes> mzHeaderFor(std::uint32_t fileBytes)
{
    constexpr std::uint32_t kPageBytes = 512;
    constexpr std::uint32_t kParagraphBytes = 16;
    const std::uint32_t imageBytes = fileBytes - layout::kMzHeaderBytes;
    const auto imageParagraphs = (imageBytes + kParagraphBytes - 1) / kParagraphBytes;

    std::array<std::uint8_t, layout::kMzHeaderBytes> header{};
    header[0] = 'M';
    header[1] = 'Z';
    putLittleEndian(header, 0x02, static_cast<std::uint16_t>(fileBytes % kPageBytes));
    putLittleEndian(header, 0x04, static_cast<std::uint16_t>((fileBytes + kPageBytes - 1) / kPageBytes));
    putLittleEndian(header, 0x06, 0);
    putLittleEndian(header, 0x08, layout::kMzHeaderBytes / kParagraphBytes);
    // Image plus extra memory make exactly one 64 KB segment from the image's start.
    putLittleEndian(header, 0x0A, static_cast<std::uint16_t>(layout::kSegmentParagraphs - imageParagraphs));
    putLittleEndian(header, 0x0C, 0xFFFF);
    // DOS adds the load segment (PSP + 10h) to FFF0h, so SS and CS come out equal to the PSP.
    putLittleEndian(header, 0x0E, 0xFFF0);
    putLittleEndian(header, 0x10, layout::kStackTop);
    putLittleEndian(header, 0x12, 0);
    putLittleEndian(header, 0x14, layout::kLoadAddress);
    putLittleEndian(header, 0x16, 0xFFF0);
    putLittleEndian(header, 0x18, layout::kMzHeaderBytes);
    putLittleEndian(header, 0x1A, 0);
    return header;
}

std::vector<std::uint8_t> imageFileBytes(const Segment& segment)
{
    const std::uint32_t end = std::max<std::uint32_t>(imageEnd(segment), layout::kText);
    const auto header = mzHeaderFor(layout::kMzHeaderBytes + end - layout::kLoadAddress);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const auto image = segment.bytesAt(layout::kLoadAddress, end - layout::kLoadAddress);
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

}  // namespace selfview
