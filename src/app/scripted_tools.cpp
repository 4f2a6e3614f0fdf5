// shot and tour: the viewer run on a key script, and the screen it ends on or every screen along
// the way written out.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <variant>

#include "app/image_to_view.h"
#include "app/shot.h"
#include "app/tool_files.h"
#include "app/tools.h"
#include "image/report_format.h"
#include "picture/gif.h"
#include "platform/host_files.h"
#include "platform/key_script.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

using platform::shownName;

// What shot and tour run the viewer on: the script's keys, the image, and host files in which the
// write command really writes. Names are taken relative to the current folder, as DOS takes them
// relative to the current directory, and the image being viewed is never one of them.
struct ScriptedRun {
    std::vector<platform::Key> keys;
    LoadedImage image;
    std::unique_ptr<platform::HostFiles> files;
};

// The run, or the exit status of a bad key script or an image that cannot be viewed.
std::variant<ScriptedRun, int> prepareScriptedRun(const CommandLine& commandLine, std::string_view verb,
                                                  std::size_t maxKeys, std::ostream& err)
{
    auto keys = platform::parseKeyScript(commandLine.keys);
    if (!keys) {
        err << kProgram << " " << verb << ": --keys: " << report::shownMessage(keys.error().message) << '\n';
        return kExitUsage;
    }
    if (keys->size() > maxKeys) {
        err << kProgram << " " << verb << ": --keys: the script holds " << report::grouped(keys->size())
            << " keys, and a " << verb << " takes at most " << report::grouped(maxKeys)
            << " (a frame after each key is more than anyone watches); split it into shorter runs\n";
        return kExitUsage;
    }
    auto image = loadImageToView(commandLine, {}, err);
    if (!image)
        return reportFailure(image.error(), err);
    auto files = std::make_unique<platform::HostFiles>(std::filesystem::current_path(),
                                                       platform::printerCommandsFromEnvironment());
    files->setViewedImage(commandLine.image);
    return ScriptedRun{std::move(*keys), std::move(*image), std::move(files)};
}

// shot and tour: what is refused before the run, the run itself, the printers' notes, and the
// output that `render` makes of the run.
struct ScriptedOutput {
    std::string_view verb;
    std::string_view what;        // "the screen", "the animation"
    std::string_view binaryWhat;  // set where the output is no text for a terminal
    std::size_t maxKeys = platform::kMaxScriptKeys;
};

int runScripted(const CommandLine& commandLine, const ScriptedOutput& output, std::ostream& err,
                const std::function<std::vector<std::uint8_t>(ScriptedRun&)>& render)
{
    if (!output.binaryWhat.empty() && isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal(output.binaryWhat), err);
    if (overwritesInput(commandLine.image, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, output.what), err);
    auto run = prepareScriptedRun(commandLine, output.verb, output.maxKeys, err);
    if (const int* status = std::get_if<int>(&run))
        return *status;
    auto& scripted = std::get<ScriptedRun>(run);
    const std::vector<std::uint8_t> rendered = render(scripted);
    reportNotes(scripted.files->diagnostics(), err);
    return writeOutputTold(commandLine.output, rendered, err);
}

}  // namespace

int runShot(const CommandLine& commandLine, std::ostream& err)
{
    const ShotFormat format = commandLine.shotFormat;
    const std::string_view binary = format == ShotFormat::Raw   ? "a raw screen"
                                    : format == ShotFormat::Png ? "a picture"
                                                                : "";
    return runScripted(commandLine, {"shot", "the screen", binary}, err, [&](ScriptedRun& run) {
        const auto screen = takeShot(*run.image.segment, std::move(run.keys), *run.files);
        const std::string title = commandLine.image.empty() ? "selfview manual" : shownName(commandLine.image);
        const std::string rendered = renderScreen(screen, format, title, commandLine.picture);
        return std::vector<std::uint8_t>(rendered.begin(), rendered.end());
    });
}

int runTour(const CommandLine& commandLine, std::ostream& err)
{
    return runScripted(
        commandLine, {"tour", "the animation", "an animation", kMaxTourKeys}, err, [&](ScriptedRun& run) {
            // Each frame is encoded as it is made: a long tour keeps no screen but the last.
            picture::GifAnimation animation(commandLine.timing);
            takeTour(*run.image.segment, std::move(run.keys), *run.files, [&](const platform::TextScreen& screen) {
                animation.addFrame(picture::drawScreen(screen, commandLine.picture));
            });
            return animation.finish();
        });
}

}  // namespace selfview::app
