// The parts of `make --split`, named after -o IMAGE: refused where IMAGE is no file's name,
// written all or none, and parts an earlier, longer split left beside them told, never deleted.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "image/make_image.h"
#include "image/result.h"

namespace selfview::app {

// IMAGE with the part number before its extension: DOC.EXE becomes DOC-2.EXE.
std::string partName(const std::string& image, std::size_t part);

// Why -o IMAGE cannot name numbered parts (a device, a FIFO, a terminal, a file held open), or
// nothing when it can.
std::optional<Error> splitOutputRefusal(const std::string& output);

// The images under `names`, one for one, as one write: nothing is written unless all are.
Result<void> writeSplitParts(const std::vector<std::string>& names, const std::vector<MadeImage>& made,
                             std::ostream& err);

// A warning for the parts after the first `written` that an earlier split left under IMAGE's
// numbered names, or nothing.
std::optional<std::string> leftoverPartsWarning(const std::string& image, std::size_t written);

}  // namespace selfview::app
