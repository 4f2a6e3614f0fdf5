// The DOS viewer on its own under the emulator: what it draws at start-up, and the harness's guard
// rails. Everything else is checked against the host viewer in differential_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "dos/emulator.h"
#include "image/layout.h"
#include "viewer_machine.h"

namespace selfview::testing {
namespace {

TEST(DosViewer, DrawsTheFirstPageAndEndsOnEsc)
{
    ViewerMachine viewer(documentFromLines({"~1FHello", "World"}), "Enter Esc");
    Emulator emulator(viewer.machine);
    const auto run = emulator.run();
    ASSERT_TRUE(run.ok()) << run.error().message;

    EXPECT_EQ(viewer.row(1, 5), "Hello");
    EXPECT_EQ(viewer.row(2, 5), "World");
    EXPECT_EQ(viewer.screen.cell(1, 0).attribute, 0x1F);
    // The window was blanked in the starting colour before the first line was drawn.
    EXPECT_EQ(viewer.screen.cell(23, 79).attribute, 0x1F);
    for (int column = 0; column < layout::kScreenColumns; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(viewer.screen.cell(0, column).character,
                  viewer.segment->byte(static_cast<Address>(layout::kTitleRow + column)));
        EXPECT_EQ(viewer.screen.cell(0, column).attribute, layout::kFrameAttribute);
        EXPECT_EQ(viewer.screen.cell(24, column).attribute, layout::kFrameAttribute);
    }
    EXPECT_EQ(viewer.row(24).substr(63, 17), "Row=0001,Col=001 ");
    EXPECT_EQ(viewer.screen.cursorRow(), 24);
    EXPECT_EQ(viewer.screen.cursorColumn(), 79);
    EXPECT_EQ(viewer.keyboard.keysLeft(), 0u);
    EXPECT_LE(run->stackBytes, 16);
}

struct BrokenCode {
    const char* what;
    std::vector<std::uint8_t> code;  // placed where the main routine starts
    const char* message;
};

TEST(DosViewerHarness, StopsCodeThatLeavesTheNarrowDoor)
{
    const BrokenCode cases[] = {
        {"another interrupt", {0xCD, 0x13}, "INT 13h is not a service"},
        {"another DOS function", {0xB4, 0x4C, 0xCD, 0x21}, "INT 21h function 4Ch"},
        {"another video function", {0xB4, 0x00, 0xCD, 0x10}, "INT 10h function 00h"},
        {"a loop that never waits", {0xEB, 0xFE}, "budget"},
        {"a jump out of the code", {0xE9, 0x00, 0x80}, "left the viewer's code"},
        // The speaker's port and the keyboard controller's: the hardware is reached only
        // through BIOS and DOS.
        {"a port write", {0xE6, 0x61}, "OUT to port 0061h"},
        {"a port read", {0xBA, 0x60, 0x00, 0xEC}, "IN from port 0060h"},
        // mov ax, B800h; mov es, ax; mov byte [es:0], 41h: video memory written directly.
        {"a write outside the segment", {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x00, 0x00, 0x41}, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerMachine viewer(documentFromLines({"text"}));
        for (std::size_t i = 0; i < c.code.size(); ++i)
            viewer.segment->setByte(static_cast<Address>(layout::kCodeZone + i), c.code[i]);
        Emulator emulator(viewer.machine);
        const auto run = emulator.run(100'000);
        ASSERT_FALSE(run.ok());
        EXPECT_NE(run.error().message.find(c.message), std::string::npos) << run.error().message;
        EXPECT_NE(run.error().message.find("IP="), std::string::npos) << run.error().message;
    }
}

}  // namespace
}  // namespace selfview::testing
