// The help screen of the host's keys (h and ?): the keys of this image, read from its KeyTable,
// beside the host's own, on one screen that any key takes away again.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace selfview::app {

// The lines of the two columns: this image's keys, then the host's for a reader with `habits`.
struct HelpColumns {
    std::vector<std::string> image;
    std::vector<std::string> host;
};
HelpColumns helpColumns(const Segment& segment, platform::KeyHabits habits);

// Shows the help over the screen until a key comes, then puts back every cell and the cursor as
// they were. False when no key can come any more (the input ended).
bool showHelp(platform::Machine& machine);

}  // namespace selfview::app
