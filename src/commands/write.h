// Why the write command could not write the document, in the words both viewers show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace selfview::commands {

// The reason for a DOS error number; nothing stands for a write that came back short, which is
// how DOS says the disk is full.
std::string_view notWrittenReason(std::optional<platform::DosError> error);

// The whole "$" string shown below the ENTER line.
std::string notWrittenMessage(std::optional<platform::DosError> error);

}  // namespace selfview::commands
