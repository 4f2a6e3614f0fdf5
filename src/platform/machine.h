// What a viewer runs on: its segment and the services of the PC it talks to.
#pragma once

#include "image/segment.h"
#include "platform/dos.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace selfview::platform {

struct Machine {
    Segment& segment;
    TextScreen& screen;
    Keyboard& keyboard;
    DosFiles& files;
};

}  // namespace selfview::platform
