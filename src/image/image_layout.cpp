/*
 * Builds a document image in memory and turns it into the bytes of an MZ file. layOutImage takes
 * the stored text, the code zone and a title row from titleRowFor and writes them, with the fixed
 * data, at their load addresses. The line count and table address it sets in the document header
 * are what imageEnd reads back, and imageFileBytes uses that end to decide how much of the segment
 * follows the header from mzHeaderFor. So a segment has to be laid out before its file bytes are
 * asked for.
 */
#include "image/image_layout.h"

#include <algorithm>
#include <string>

#include "image/fixed_data.h"
#include "image/mz_header.h"
#include "image/text_bytes.h"

namespace selfview {
namespace {

void copyInto(Segment& segment, Address address, std::span<const std::uint8_t> bytes)
{
    std::ranges::copy(bytes, segment.bytesAt(address, bytes.size()).begin());
}

// Copies exactly the view's bytes and adds no terminator; the Ctrl-Z after the banner and the zero
// after the key table are written separately.
void copyInto(Segment& segment, Address address, std::string_view text)
{
    copyInto(segment, address, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

Result<TitleRow> titleRowFor(std::string_view phrase)
{
    // Tested before the copies because std::ranges::copy does not look at the room left in its
    // destination.
    if (phrase.size() > fixed::kTitlePhraseMaxBytes)
        return Error{"the title phrase has " + std::to_string(phrase.size()) + " characters; at most " +
                     std::to_string(fixed::kTitlePhraseMaxBytes) + " fit beside \"" +
                     std::string(fixed::kTitleSecondPhrase) + "\""};
    TitleRow row{};
    std::ranges::fill(row, ' ');
    std::fill_n(row.begin(), fixed::kTitleLeadingNuls, 0);
    std::fill_n(row.end() - fixed::kTitleTrailingNuls, fixed::kTitleTrailingNuls, 0);
    std::ranges::copy(phrase, row.begin() + fixed::kTitleLeadingNuls);
    // Counted back from the row's end, so the second phrase stays right-aligned whatever the first
    // one's length.
    std::ranges::copy(fixed::kTitleSecondPhrase,
                      row.end() - fixed::kTitleTrailingNuls - fixed::kTitleSecondPhrase.size());
    return row;
}

// Both size checks come before the first write, so a refused layout leaves the segment as it was.
Result<void> layOutImage(Segment& segment, std::span<const std::uint8_t> storedText, const ImageParts& parts)
{
    if (parts.codeZone.size() > layout::kCodeZoneBytes)
        return Error{"the viewer's code is " + std::to_string(parts.codeZone.size()) + " bytes; the code zone holds " +
                     std::to_string(layout::kCodeZoneBytes)};
    // For the four bytes "A", CR, LF, 1Ah the starts are 09C4h and 09C7h, the second being the
    // entry of the final 1Ah. The table then begins at 09C8h and ends at 09CCh. In a text far too
    // long the casts below wrap, but the end check rejects it before any start is written.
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

    // A near call counts from the instruction after it, three bytes on: 023Dh - 0103h = 013Ah.
    const auto mainDisplacement = static_cast<std::uint16_t>(layout::kCodeZone - (layout::kEntryCall + 3));
    segment.setByte(layout::kEntryCall, layout::kCallNearOpcode);
    segment.setWord(layout::kEntryCall + 1, mainDisplacement);
    segment.setByte(layout::kEntryEnd, layout::kIntOpcode);
    segment.setByte(layout::kEntryEnd + 1, layout::kProgramEndInterrupt);
    copyInto(segment, layout::kBanner, fixed::kBanner);
    segment.setByte(layout::kBannerEnd, kCtrlZ);
    // A shorter code zone leaves the rest of its 1388 bytes untouched, so the padding depends on
    // the segment starting out zeroed.
    copyInto(segment, layout::kCodeZone, parts.codeZone);
    copyInto(segment, layout::kWritePrompt, fixed::kWritePrompt);
    // DOS counts the closing CR in this capacity, so 64 allows 63 typed characters.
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
    // The casts here lose nothing, because the check above keeps the end of text and table at or
    // below FFFEh.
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
    const DocumentHeader header(segment);
    // Summed in 32 bits and cut to 10000h, since header words of some other origin could point
    // past the segment.
    return std::min<std::uint32_t>(header.lineTableAddress() + 2u * header.lineCount(), layout::kSegmentBytes);
}

std::array<std::uint8_t, layout::kMzHeaderBytes> mzHeaderFor(std::uint32_t fileSizeBytes)
{
    // Needs a size of at least 64, or this wraps. For 3,000 bytes the image is 2,936 bytes,
    // rounded up to 184 paragraphs, which leaves 4,096 - 184 = 3,912 extra paragraphs to ask for.
    const std::uint32_t imageBytes = fileSizeBytes - layout::kMzHeaderBytes;
    const auto imageParagraphs = (imageBytes + mz::kParagraphBytes - 1) / mz::kParagraphBytes;

    std::array<std::uint8_t, layout::kMzHeaderBytes> header{};
    header[mz::kSignature] = 'M';
    header[mz::kSignature + 1] = 'Z';
    auto put = [&header](std::size_t field, std::uint32_t value) {
        mz::putWord(header, field, static_cast<std::uint16_t>(value));
    };
    // 3,000 bytes are 5 full pages and 440 bytes, stored as 440 here and 6 in the page count. A
    // remainder of 0 means that the last page is full.
    put(mz::kLastPageBytes, fileSizeBytes % mz::kPageBytes);
    put(mz::kPageCount, (fileSizeBytes + mz::kPageBytes - 1) / mz::kPageBytes);
    put(mz::kRelocationCount, 0);
    put(mz::kHeaderParagraphs, layout::kMzHeaderBytes / mz::kParagraphBytes);
    // Image plus extra memory make exactly one 64 KB segment from the image's start.
    put(mz::kMinExtraParagraphs, layout::kSegmentParagraphs - imageParagraphs);
    put(mz::kMaxExtraParagraphs, 0xFFFF);
    // DOS adds the load segment (PSP + 10h) to FFF0h, so SS and CS come out equal to the PSP.
    put(mz::kInitialSs, 0xFFF0);
    put(mz::kInitialSp, layout::kStackTop);
    put(mz::kChecksum, 0);
    // With CS equal to the PSP, the image's first byte lies just past the 256-byte PSP, at 0100h,
    // and that byte is the entry call.
    put(mz::kInitialIp, layout::kLoadAddress);
    put(mz::kInitialCs, 0xFFF0);
    put(mz::kRelocationTableOffset, layout::kMzHeaderBytes);
    put(mz::kOverlayNumber, 0);
    return header;
}

std::vector<std::uint8_t> imageFileBytes(const Segment& segment)
{
    // The floor at the text's start keeps the length below from wrapping: a zeroed document header
    // gives an imageEnd of 0, and the file then stops at 09C4h, 2,308 bytes long.
    const std::uint32_t end = std::max<std::uint32_t>(imageEnd(segment), layout::kText);
    const auto header = mzHeaderFor(layout::kMzHeaderBytes + end - layout::kLoadAddress);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const auto image = segment.bytesAt(layout::kLoadAddress, end - layout::kLoadAddress);
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

}  // namespace selfview
