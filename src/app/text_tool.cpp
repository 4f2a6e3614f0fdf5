#include "app/html_page.h"
#include "app/tool_files.h"
#include "app/tools.h"
#include "convert/ansi_text.h"
#include "image/extract.h"

namespace selfview::app {

int runText(const CommandLine& commandLine, std::ostream& err)
{
    // To a terminal, the text as the viewer shows it; elsewhere the bytes, as T writes them.
    const TextOutput format =
        commandLine.textFormat.value_or(isTerminal(commandLine.output) ? TextOutput::Plain : TextOutput::Stored);
    auto read = readImageToConvert(commandLine, "the text", err);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const LoadedImage& image = std::get<ImageToConvert>(read).image;
    // The stored bytes carry control codes and CR LF line ends that a terminal would act on
    // rather than show; the other two formats are UTF-8 text made for reading.
    if (format == TextOutput::Stored && isTerminal(commandLine.output))
        return reportFailure(Error{"refusing to write the stored text (code page 437 bytes, CR LF) to a terminal; "
                                   "pipe it, use -o FILE, or read it with --format source or plain"},
                             err);
    const auto textFormat = format == TextOutput::Stored  ? TextFormat::Stored
                            : format == TextOutput::Plain ? TextFormat::Plain
                                                          : TextFormat::Source;
    const std::string text = format == TextOutput::Ansi
                                 ? convert::ansiTextOf(*image.segment, titlePhrase(*image.segment))
                                 : extractText(*image.segment, textFormat);
    return writeOutputTold(commandLine.output, text, err);
}

}  // namespace selfview::app
