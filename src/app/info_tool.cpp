#include "app/tool_files.h"
#include "app/tools.h"
#include "image/describe.h"
#include "platform/whole_files.h"

namespace selfview::app {

using platform::shownName;

int runInfo(const CommandLine& commandLine, std::ostream& err)
{
    const auto bytes = readImageBytes(commandLine.image);
    if (!bytes)
        return reportFailure(bytes.error(), err);
    if (const auto written = platform::writeOutput("-", describeImage(*bytes, shownName(commandLine.image))); !written)
        return reportFailure(written.error(), err);
    // The description lists every problem; the refusal says in one line, as every other failure
    // does, why the image cannot be viewed.
    if (const auto image = loadImage(*bytes, shownName(commandLine.image)); !image)
        return reportFailure(image.error(), err);
    return kExitSuccess;
}

}  // namespace selfview::app
