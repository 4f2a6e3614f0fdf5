/*
 * Loads a document image into a segment and decides whether it can be viewed. Everything after the
 * MZ header is copied to the load address, and Checker then reads that segment together with the
 * raw file. Its stages run from the signature over the fixed zones to the document words and the
 * LineTable, and each later stage relies on bounds the earlier ones have established. Findings
 * gather in two lists, fatal ones and warnings, and a single fatal one refuses the image.
 * loadImage hands out the very segment that was checked, whereas checkImage keeps only the
 * findings.
 */
#include "image/image_file.h"

#include <algorithm>
#include <cstring>

#include "image/fixed_data.h"
#include "image/image_layout.h"
#include "image/mz_header.h"
#include "image/report_format.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview {
namespace {

using report::decimal;
using report::hexByte;
using report::hexWord;

// A broken table can be wrong at every entry; beyond this many we only count.
constexpr int kTableProblemsListed = 8;

// Good for one run: run() empties the list of fatal problems, and takeSegment() gives away the
// segment that the checks read, so it has to come last. The file's bytes are only viewed and must
// outlive the checker.
class Checker {
public:
    Checker(std::span<const std::uint8_t> file) : file_(file), segment_(segmentFromFile(file)) {}

    std::vector<ImageProblem> run()
    {
        // A missing signature does not end the run, so a file that is long enough still gets all
        // its other problems listed.
        checkSignature();
        // The checks below read fixed offsets in the file and fixed addresses in the segment, and
        // fileEnd() subtracts the header's size. All of them need a file at least this long.
        if (file_.size() < layout::fileOffset(layout::kText)) {
            fatal("the file holds " + decimal(file_.size()) + " bytes, too few for the fixed zones (" +
                  decimal(layout::fileOffset(layout::kText)) + " bytes up to the text)");
            return finish();
        }
        if (file_.size() > kMaxImageFileBytes)
            fatal("the file holds " + decimal(file_.size()) + " bytes; an image loaded at 0100h fits at most " +
                  decimal(kMaxImageFileBytes));
        checkMzHeader();
        checkFixedZones();
        // The table is walked only when its address and count have been found to lie inside the
        // file; otherwise the walk would read entries that are not there.
        if (checkDocumentHeader())
            checkLineTable();
        return finish();
    }

    // The segment the checks read, for a caller that goes on to view it.
    std::unique_ptr<Segment> takeSegment() { return std::move(segment_); }

private:
    // Two lists, so that fatal problems can come first however late they are found.
    void fatal(std::string message) { fatal_.push_back({ImageProblem::Severity::Fatal, std::move(message)}); }
    void warn(std::string message) { warnings_.push_back({ImageProblem::Severity::Warning, std::move(message)}); }

    // Fatal problems first, then warnings, each in the order found. loadImage depends on this when
    // it quotes the front one as the reason for refusing.
    std::vector<ImageProblem> finish()
    {
        std::vector<ImageProblem> problems = std::move(fatal_);
        problems.insert(problems.end(), warnings_.begin(), warnings_.end());
        return problems;
    }

    // The load address just past the last byte the file puts into the segment.
    std::uint32_t fileEnd() const
    {
        // Capped because bytes beyond the largest image have no place in the segment. A file of
        // the header and 10h more bytes ends at 0100h + 10h = 0110h, one past its last byte at
        // 010Fh.
        const std::size_t loaded = std::min(file_.size(), kMaxImageFileBytes);
        return layout::kLoadAddress + static_cast<std::uint32_t>(loaded - layout::kMzHeaderBytes);
    }

    void checkSignature()
    {
        if (file_.size() >= 2 && file_[0] == 'M' && file_[1] == 'Z')
            return;
        // Must come before the message below, which reads both bytes.
        if (file_.size() < 2) {
            fatal("no \"MZ\" signature: the file holds " + decimal(file_.size()) + " bytes");
            return;
        }
        fatal("no \"MZ\" signature at file offset 0 (found " + hexByte(file_[0]) + " " + hexByte(file_[1]) + ")");
    }

    void checkMzHeader()
    {
        // The header to compare with is made for the file's actual size, so a file that was cut or
        // lengthened shows up as a difference in the size fields.
        const auto expected = mzHeaderFor(static_cast<std::uint32_t>(std::min(file_.size(), kMaxImageFileBytes)));
        std::string sizeFields;
        for (const auto& field : mz::kLoadFields) {
            const std::uint16_t found = mz::wordAt(file_, field.offset);
            const std::uint16_t wanted = mz::wordAt(expected, field.offset);
            if (found == wanted)
                continue;
            const std::string detail = std::string(field.name) + " " + hexWord(found) + ", expected " + hexWord(wanted);
            // Fields that depend on the file size tend to be wrong together, so they are joined
            // into one warning after the loop; each other field gets a warning of its own.
            if (field.followsFileSize) {
                sizeFields += (sizeFields.empty() ? "" : ", ") + detail;
                continue;
            }
            warn("MZ header: " + detail + "; DOS would not load or start the viewer as built");
        }
        if (!sizeFields.empty())
            warn("MZ size fields disagree with the file size of " + decimal(file_.size()) + " bytes: they describe " +
                 decimal(mz::describedFileSizeBytes(file_)) + " (" + sizeFields +
                 "); the host viewer does not need them");
        for (std::uint32_t offset = 0; offset < layout::kMzHeaderBytes; ++offset) {
            if (file_[offset] == kCtrlZ) {
                warn("the MZ header holds a 1Ah byte at file offset " + hexByte(static_cast<std::uint8_t>(offset)) +
                     "; a TYPE listing of the file stops there, before the banner");
                // TYPE gets no further than the first 1Ah, so later ones make no difference.
                break;
            }
        }
    }

    void checkFixedZones()
    {
        const Segment& s = *segment_;
        // A near call stores its target relative to the instruction after it: a call at 0100h is
        // three bytes long, so a target of 0200h would be stored as 0200h - 0103h = 00FDh.
        const auto mainDisplacement = static_cast<std::uint16_t>(layout::kCodeZone - layout::kEntryEnd);
        if (s.byte(layout::kEntryCall) != layout::kCallNearOpcode ||
            s.word(layout::kEntryCall + 1) != mainDisplacement || s.byte(layout::kEntryEnd) != layout::kIntOpcode ||
            s.byte(layout::kEntryEnd + 1) != layout::kProgramEndInterrupt)
            warn("the entry stub at 0100h is not a call to " + hexWord(layout::kCodeZone) +
                 " and INT 20h; the image would not run under DOS");
        if (s.byte(layout::kBannerEnd) != kCtrlZ)
            warn("the byte after the banner (" + hexWord(layout::kBannerEnd) + ") is " +
                 hexByte(s.byte(layout::kBannerEnd)) + ", not 1Ah; a TYPE listing would run on into the code");
        checkAsMade("banner", layout::kBanner, bytesOf(fixed::kBanner));
        checkAsMade("write prompt", layout::kWritePrompt, bytesOf(fixed::kWritePrompt));
        checkAsMade("StatusTemplate", layout::kStatusTemplate, bytesOf(fixed::kStatusTemplate));
        checkAsMade("KeyTable", layout::kKeyTable, fixed::kKeyTable);
        checkAsMade("search prompt", layout::kSearchPrompt, bytesOf(fixed::kSearchPrompt));
        checkQuitKey();
        // DOS line input trusts the capacity byte; a larger one lets typing run over the records after it.
        checkCapacity("fileNameBuffer", layout::kFileNameBuffer);
        checkCapacity("searchBuffer", layout::kSearchBuffer);
        // Read as signed, so a stored FFFFh is reported as -1 and not as 65535.
        const auto columnOffset = static_cast<std::int16_t>(s.word(layout::kColumnOffset));
        if (columnOffset != 0)
            warn("columnOffset is stored as " + std::to_string(columnOffset) +
                 ", not 0; the view starts that many bytes into every line");
    }

    // Esc is the only way out under DOS, and it selects what the KeyTable's lookup finds first.
    void checkQuitKey()
    {
        const Segment& s = *segment_;
        static constexpr std::string_view kStillEnds = " (the host viewer still ends on q or Ctrl-C)";
        const auto quitKey = static_cast<Address>(layout::kKeyTable + fixed::kQuitCommand);
        if (s.byte(quitKey) != fixed::kEscScanCode) {
            warn("the KeyTable's quit entry (" + hexWord(quitKey) + ") is " + hexByte(s.byte(quitKey)) +
                 ", not Esc's scan code 01h; Esc will not end the viewer under DOS" + std::string(kStillEnds));
            return;
        }
        // The quit entry is known to hold Esc at this point, so the lookup finds something, at
        // that position or before it. With a second 01h at position 0, the lookup stops there and
        // Esc selects command 0 instead of 4.
        const auto selected = KeyTable(s).positionOf(fixed::kEscScanCode);
        if (selected == fixed::kQuitCommand)
            return;
        warn("Esc's scan code 01h stands in KeyTable position " + decimal(*selected) + " (" +
             hexWord(layout::kKeyTable + *selected) + ") before the quit entry (" + hexWord(quitKey) +
             "), which it shadows; Esc will not end the viewer under DOS" + std::string(kStillEnds));
    }

    // A view of the same bytes, not a copy, so the text must outlive it; the fixed strings passed
    // here last as long as the program. The length comes from the view, so a NUL inside the text
    // is compared too.
    static std::span<const std::uint8_t> bytesOf(std::string_view text)
    {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }

    // A zone make writes the same into every image (the title row aside, which is the
    // document's own). The viewers show whatever the image holds, so another one is no error.
    void checkAsMade(std::string_view name, Address address, std::span<const std::uint8_t> made)
    {
        for (std::size_t k = 0; k < made.size(); ++k) {
            const auto at = static_cast<Address>(address + k);
            const std::uint8_t found = segment_->byte(at);
            if (found == made[k])
                continue;
            warn("the " + std::string(name) + " (" + hexWord(address) + "-" + hexWord(address + made.size() - 1) +
                 ") is not what make writes: " + hexByte(found) + " at " + hexWord(at) + ", not " + hexByte(made[k]) +
                 "; the viewers show the image's own");
            // One warning a zone: the first differing byte is enough to show that the zone is not
            // as made.
            return;
        }
    }

    void checkCapacity(const char* name, Address address)
    {
        const std::uint8_t capacity = segment_->byte(address);
        // Any other value is fatal, a smaller one as well as a larger one.
        if (capacity != layout::kLineInputCapacity)
            fatal(std::string(name) + " capacity byte (" + hexWord(address) + ") is " + hexByte(capacity) +
                  ", not 40h");
    }

    // The three document words; true when the LineTable can be walked.
    bool checkDocumentHeader()
    {
        // The words are widened to 32 bits before they are added. A textLength of FFFFh gives a
        // text end of 109C3h, which fails the test below; in 16 bits it would wrap to 09C3h and
        // seem to fit.
        const DocumentHeader header(*segment_);
        const std::uint32_t textLength = header.textLength();
        const std::uint32_t lineCount = header.lineCount();
        const std::uint32_t tableAddress = header.lineTableAddress();
        const std::uint32_t textEnd = layout::kText + textLength;
        const std::uint32_t end = fileEnd();
        // Cleared by each failed test instead of returning at once, so that one run reports all
        // the header's problems.
        bool sound = true;
        if (textLength == 0) {
            fatal("textLength is 0; a text holds at least its final 1Ah");
            sound = false;
        } else if (textEnd > end) {
            fatal("textLength " + decimal(textLength) + " runs past the end of the file (text would end at " +
                  hexWord(textEnd) + ", the file's image ends at " + hexWord(end) + ")");
            sound = false;
        }
        // The table has to start right where the text ends, with no gap and no overlap. The table
        // checks later count on this.
        if (tableAddress != textEnd) {
            fatal("lineTableAddress is " + hexWord(tableAddress) + ", not 09C4h + textLength = " + hexWord(textEnd));
            sound = false;
        }
        if (lineCount == 0) {
            fatal("lineCount is 0; the LineTable holds at least the end entry");
            // Without any entry there is no table end to work out, so the remaining tests have
            // nothing to measure.
            return false;
        }
        // Two bytes an entry, the end entry included: a lineCount of 3 from 1000h gives 1006h, the
        // first address after the table.
        const std::uint32_t tableEnd = tableAddress + 2 * lineCount;
        if (tableEnd > end) {
            fatal("the LineTable (lineCount " + decimal(lineCount) + " from " + hexWord(tableAddress) +
                  ") runs past the end of the file (table ends at " + hexWord(tableEnd) + ", the image at " +
                  hexWord(end) + ")");
            sound = false;
        }
        // A separate limit from the file's end: the table must also stay below the address where
        // the stack starts.
        if (tableEnd > layout::kStackTop) {
            fatal("the LineTable (lineCount " + decimal(lineCount) + " from " + hexWord(tableAddress) +
                  ") runs past the stack top FFFEh (table ends at " + hexWord(tableEnd) + ")");
            sound = false;
        }
        // Only meaningful when the table's place is right; the second test also keeps the unsigned
        // difference below from wrapping.
        if (sound && tableEnd < end)
            warn(decimal(end - tableEnd) + " bytes follow the LineTable (from " + hexWord(tableEnd) +
                 "); the viewers ignore them");
        return sound;
    }

    // Counts every problem but words only the first eight. With 11 problems, checkLineTable adds
    // one last line saying "and 3 more".
    void tableProblem(std::string message)
    {
        if (++tableProblems_ <= kTableProblemsListed)
            fatal(std::move(message));
    }

    // The line before `next` (1-based number `line`) must hold no CR or LF but its terminator.
    void checkLineBytes(std::uint32_t line, Address start, Address next)
    {
        // A line that is nothing but its CR LF has no bytes to search, and without this test the
        // length below could wrap to a huge number.
        if (start + 2u >= next)
            return;
        // Two library scans, as a sound line holds neither byte: the first LF is looked for
        // only before the first CR.
        const std::uint8_t* first = segment_->data() + start;
        // Leaves out the line's own CR LF: from 1000h to a next line at 1007h that is 5 bytes,
        // 1000h to 1004h.
        std::size_t length = next - 2u - start;
        const auto* carriageReturn = static_cast<const std::uint8_t*>(std::memchr(first, kCarriageReturn, length));
        if (carriageReturn != nullptr)
            length = static_cast<std::size_t>(carriageReturn - first);
        const auto* lineFeed = static_cast<const std::uint8_t*>(std::memchr(first, kLineFeed, length));
        // An LF found here stands before any CR, since the second scan stopped there; so this is
        // the earliest stray byte, and the only one reported for the line.
        const std::uint8_t* found = lineFeed != nullptr ? lineFeed : carriageReturn;
        if (found == nullptr)
            return;
        const auto at = static_cast<std::uint32_t>(start + (found - first));
        tableProblem("line " + decimal(line) + " holds a lone " + (*found == kCarriageReturn ? "CR" : "LF") +
                     " at byte " + decimal(at - start + 1) + " (" + hexWord(at) +
                     "); a line may hold no CR or LF but its CR LF ending");
    }

    // Call it only after checkDocumentHeader has returned true: entry 0 is read without asking
    // whether there is one, and the text's end is taken as right. Entries are compared in pairs,
    // so each one is judged against its predecessor.
    void checkLineTable()
    {
        const DocumentHeader header(*segment_);
        const LineTable table(*segment_);
        const std::uint16_t lineCount = header.lineCount();
        const std::uint32_t textEnd = layout::kText + header.textLength();
        if (table.lineStart(0) != layout::kText) {
            tableProblem("LineTable entry 0 is " + hexWord(table.lineStart(0)) + ", not 09C4h");
            // If the first line does not begin at the text, the entries after it have no sound
            // starting point, so the walk is not begun.
            return;
        }
        bool entriesSound = true;
        // Entry i is where line i, counted from 1, ends, so i also serves as the line number. The
        // end entry is walked too; with a lineCount of 1 there is nothing to compare, and entry 0
        // is itself the end entry.
        for (std::uint32_t i = 1; i < lineCount; ++i) {
            const Address previous = table.lineStart(static_cast<std::uint16_t>(i - 1));
            const Address entry = table.lineStart(static_cast<std::uint16_t>(i));
            // Made only for a problem found: a sound table of thousands of entries needs no words.
            const auto name = [&] { return "LineTable entry " + decimal(i) + " (" + hexWord(entry) + ")"; };
            // The order of the tests matters: an entry must rise and stay within the text before
            // the two bytes in front of it are looked at. The lower limit makes sure that those
            // two bytes belong to the text and not to the zone before it, so 09C5h is refused
            // unread.
            if (entry <= previous) {
                tableProblem(name() + " does not come after entry " + decimal(i - 1) + " (" + hexWord(previous) + ")");
                entriesSound = false;
            } else if (entry > textEnd) {
                tableProblem(name() + " lies past the text's end at " + hexWord(textEnd));
                entriesSound = false;
            } else if (entry < layout::kText + 2 ||
                       segment_->byte(static_cast<Address>(entry - 2)) != kCarriageReturn ||
                       segment_->byte(static_cast<Address>(entry - 1)) != kLineFeed) {
                tableProblem(name() + " is not the address just after a CR LF");
                entriesSound = false;
            } else {
                // A stray CR or LF inside a line is fatal but leaves entriesSound set, because the
                // entries themselves still point to the right places.
                checkLineBytes(i, previous, entry);
            }
        }
        if (tableProblems_ > kTableProblemsListed)
            fatal("and " + decimal(tableProblems_ - kTableProblemsListed) + " more LineTable problems");
        // The end entry can be held against the text's end only when every entry up to it has
        // proved sound.
        if (entriesSound)
            checkTextEnd(table.endEntry(), textEnd);
    }

    // What lies between the end entry and the text's end: normally exactly the 1Ah.
    void checkTextEnd(Address endEntry, std::uint32_t textEnd)
    {
        // Tested first, because the byte at the text's end is already the first byte of the
        // LineTable and must not be taken for a missing 1Ah.
        if (endEntry == textEnd) {
            warn("the text ends without a 1Ah after its last CR LF (the end entry " + hexWord(endEntry) +
                 " is the text's end); the viewers show it, a TYPE of written text would not stop");
            return;
        }
        const std::uint8_t atEnd = segment_->byte(endEntry);
        if (atEnd != kCtrlZ) {
            fatal("the byte at the end entry (" + hexWord(endEntry) + ") is " + hexByte(atEnd) +
                  ", not 1Ah; the text after the last CR LF belongs to no line");
            return;
        }
        // Ending exactly one byte past the 1Ah is the normal case and says nothing. An end entry
        // of 1000h with the text's end at 1005h leaves 5 - 1 = 4 bytes behind it.
        if (endEntry + 1u < textEnd)
            warn("textLength counts " + decimal(textEnd - endEntry - 1) + " bytes after the final 1Ah at " +
                 hexWord(endEntry) + "; they are never shown, but the write command writes them");
    }

    std::span<const std::uint8_t> file_;
    // Null once takeSegment() has been called.
    std::unique_ptr<Segment> segment_;
    std::vector<ImageProblem> fatal_;
    std::vector<ImageProblem> warnings_;
    // Goes on counting past the listed limit, as the closing "more" line needs the full number.
    int tableProblems_ = 0;
};

}  // namespace

// The first byte after the MZ header lands at 0100h, so addresses in the segment are those the
// program sees under DOS.
std::unique_ptr<Segment> segmentFromFile(std::span<const std::uint8_t> fileBytes)
{
    auto segment = std::make_unique<Segment>();
    // A file with nothing after its header gives a segment without any file bytes in it. The test
    // also keeps subspan from starting past the end of a shorter file.
    if (fileBytes.size() <= layout::kMzHeaderBytes)
        return segment;
    const auto image = fileBytes.subspan(layout::kMzHeaderBytes);
    const auto room = segment->bytesAt(layout::kLoadAddress, image.size());
    // The count is that of the span received and not the file's, so the copy never writes beyond
    // that span.
    std::copy_n(image.begin(), room.size(), room.begin());
    return segment;
}

// The one rule for whether an image can be viewed, shared by loadImage and describeImage. Warnings
// alone do not refuse an image, nor does an empty list.
bool hasFatalProblem(const std::vector<ImageProblem>& problems)
{
    return std::ranges::any_of(
        problems, [](const ImageProblem& problem) { return problem.severity == ImageProblem::Severity::Fatal; });
}

std::vector<ImageProblem> checkImage(std::span<const std::uint8_t> fileBytes) { return Checker(fileBytes).run(); }

// Either an error whose kind tells the caller what went wrong, or the segment along with its
// warnings. The tests go from the plainest cause to the most detailed, so a file that is empty or
// no image is refused as such and not for some later problem.
Result<LoadedImage> loadImage(std::span<const std::uint8_t> fileBytes, std::string_view fileName)
{
    // The checked segment is the one viewed: 64 KB made and filled once.
    Checker checker(fileBytes);
    // Has to run before takeSegment(), since the checks read the segment through the checker.
    auto problems = checker.run();
    const std::string refused = std::string(fileName) + ": not a viewable document image: ";
    // Without the signature the file is no DOS program at all, most often a text given where its
    // image was meant; the rest of the check would only list what follows from that.
    if (fileBytes.empty())
        return Error{refused + "the file is empty", ErrorKind::EmptyImage};
    // Byte 0 can be read even from a one-byte file, as the empty one has returned above; byte 1 is
    // printed only if there is one.
    if (fileBytes.size() < 2 || fileBytes[0] != 'M' || fileBytes[1] != 'Z')
        return Error{refused + "it does not start with \"MZ\" (found " + hexByte(fileBytes[0]) +
                         (fileBytes.size() > 1 ? " " + hexByte(fileBytes[1]) : std::string()) + ")",
                     ErrorKind::NotAnImage};
    if (hasFatalProblem(problems)) {
        const auto fatalCount = std::ranges::count_if(
            problems, [](const ImageProblem& problem) { return problem.severity == ImageProblem::Severity::Fatal; });
        // The front problem is a fatal one, because at least one exists and finish() puts them
        // first. With three fatal ones, the message quotes it and adds "(and 2 more)".
        std::string message = refused + problems.front().message;
        if (fatalCount > 1)
            message += " (and " + std::to_string(fatalCount - 1) + " more)";
        // A copy cut short is the likeliest cause when the header promises more than the file holds.
        const bool cutShort = fileBytes.size() >= layout::kMzHeaderBytes && fileBytes[0] == 'M' &&
                              fileBytes[1] == 'Z' && mz::describedFileSizeBytes(fileBytes) > fileBytes.size();
        if (cutShort)
            return Error{message + "; the file seems cut short (its MZ header describes " +
                             std::to_string(mz::describedFileSizeBytes(fileBytes)) + " bytes): copy it again",
                         ErrorKind::ImageCutShort};
        return Error{message, ErrorKind::BrokenImage};
    }
    // Only warnings can be left in the list here. The checker has no segment after this and must
    // not be used again.
    LoadedImage loaded{checker.takeSegment(), fileBytes.size(), std::move(problems)};
    return loaded;
}

}  // namespace selfview
