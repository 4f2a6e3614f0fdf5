// The two images the build ships: both sound, and alike from 0100h up to the DocumentHeader, so
// that they differ only in the header's size fields and the document zone.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/image_file.h"
#include "image/layout.h"
#include "platform/whole_files.h"

namespace selfview {
namespace {

std::vector<std::uint8_t> shippedImage(const char* path)
{
    auto bytes = platform::readFileBytes(path);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().message);
    return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

TEST(ShippedImages, AreSoundAndShareEverythingUpToTheDocumentHeader)
{
    const auto manual = shippedImage(SELFVIEW_MANUAL_EXE);
    const auto demo = shippedImage(SELFVIEW_DEMO_EXE);
    for (const auto* image : {&manual, &demo}) {
        const auto problems = checkImage(*image);
        EXPECT_TRUE(problems.empty()) << problems.front().message;
    }
    const auto from = layout::fileOffset(layout::kLoadAddress);
    const auto to = layout::fileOffset(layout::kDocumentHeader);
    ASSERT_GE(manual.size(), to);
    ASSERT_GE(demo.size(), to);
    const auto difference = std::mismatch(manual.begin() + from, manual.begin() + to, demo.begin() + from);
    EXPECT_EQ(difference.first, manual.begin() + to)
        << "first difference at file offset " << (difference.first - manual.begin());
}

}  // namespace
}  // namespace selfview
