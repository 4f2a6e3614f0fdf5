/*
 * Splits a SAUCE record off the end of a file, and builds one for writing. Splitting works
 * backwards from the last byte: the record, then its comment block, then one Ctrl-Z. The text it
 * returns is a view into the caller's bytes, which must outlive it, while the title is converted
 * into a string of its own.
 */
#include "convert/sauce.h"

#include <algorithm>
#include <string_view>

#include "image/cp437.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

constexpr std::size_t kRecordBytes = 128;
constexpr std::string_view kRecordId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLineBytes = 64;
// Field offsets inside the record.
constexpr std::size_t kTitleOffset = 7;
constexpr std::size_t kTitleBytes = 35;
constexpr std::size_t kDataTypeOffset = 94;
constexpr std::size_t kFirstInfoOffset = 96;  // TInfo1: the width of a character file
constexpr std::size_t kCommentCountOffset = 104;
constexpr std::size_t kFlagsOffset = 105;
// Title and names end where the date begins, 7 + 35 + 40 = 82, so one replace can blank them all.
constexpr std::size_t kNamesBytes = 40;  // author and group, 20 bytes each, after the title
constexpr std::size_t kDateOffset = 82;
constexpr std::size_t kDateBytes = 8;
constexpr std::size_t kFileTypeOffset = 95;
constexpr std::uint8_t kCharacterData = 1;
constexpr std::uint8_t kAnsiFile = 1;
constexpr std::uint8_t kIceColoursFlag = 0x01;

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view id)
{
    return bytes.size() >= id.size() && std::string_view(reinterpret_cast<const char*>(bytes.data()), id.size()) == id;
}

std::string titleOf(std::span<const std::uint8_t> field)
{
    std::size_t length = field.size();
    // NUL padding is trimmed like blanks; a NUL between letters becomes a blank below.
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == 0))
        --length;
    std::string title;
    for (const std::uint8_t byte : field.first(length))
        cp437::appendUtf8(title, byte == 0 ? U' ' : cp437::glyphOf(byte));
    return title;
}

}  // namespace

SauceSplit splitSauce(std::span<const std::uint8_t> file)
{
    if (file.size() < kRecordBytes || !startsWith(file.last(kRecordBytes), kRecordId))
        return {file, std::nullopt};
    const auto record = file.last(kRecordBytes);
    SauceRecord sauce;
    sauce.title = titleOf(record.subspan(kTitleOffset, kTitleBytes));
    // Low byte first: 2Ch 01h is 300 columns.
    if (record[kDataTypeOffset] == kCharacterData)
        sauce.columns = static_cast<std::uint16_t>(record[kFirstInfoOffset] | record[kFirstInfoOffset + 1] << 8);
    sauce.iceColours = record[kDataTypeOffset] == kCharacterData && (record[kFlagsOffset] & kIceColoursFlag) != 0;

    std::size_t textEnd = file.size() - kRecordBytes;
    // Two comment lines make 5 + 2 * 64 = 133 bytes. The block is cut only if it fits before the
    // record and its id stands exactly there; the size test comes first, as the unsigned
    // subtraction would wrap.
    const std::size_t commentBytes = kCommentId.size() + kCommentLineBytes * record[kCommentCountOffset];
    if (record[kCommentCountOffset] > 0 && textEnd >= commentBytes &&
        startsWith(file.subspan(textEnd - commentBytes), kCommentId))
        textEnd -= commentBytes;
    if (textEnd > 0 && file[textEnd - 1] == kCtrlZ)
        --textEnd;
    return {file.first(textEnd), sauce};
}

std::string sauceRecordOf(std::string_view title, std::uint16_t columns)
{
    // Fields not set below stay zero, among them the comment count and the flags.
    std::string record(kRecordBytes, '\0');
    record.replace(0, kRecordId.size(), kRecordId);
    // Title, author and group are blank-padded; the date is left as blanks, for "unknown".
    record.replace(kTitleOffset, kTitleBytes + kNamesBytes, std::string(kTitleBytes + kNamesBytes, ' '));
    record.replace(kTitleOffset, std::min(title.size(), kTitleBytes), title.substr(0, kTitleBytes));
    record.replace(kDateOffset, kDateBytes, std::string(kDateBytes, ' '));
    record[kDataTypeOffset] = static_cast<char>(kCharacterData);
    record[kFileTypeOffset] = static_cast<char>(kAnsiFile);
    record[kFirstInfoOffset] = static_cast<char>(columns & 0xFF);
    record[kFirstInfoOffset + 1] = static_cast<char>(columns >> 8);
    return record;
}

}  // namespace selfview::convert
