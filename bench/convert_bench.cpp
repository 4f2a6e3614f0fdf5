// What converting costs, per megabyte of input: a long text with a few characters outside code
// page 437 through NFC and substitution as plain text, and the same text coloured like ls
// output played on the terminal emulator. Bytes per second are the counter to watch.
#include <benchmark/benchmark.h>

#include <string>

#include "convert/convert.h"

namespace {

using namespace selfview;

// About a megabyte of 60-character lines; every tenth holds a curly quote and an r with caron,
// and in the ANSI form a coloured word.
std::string longText(bool coloured)
{
    std::string text;
    for (int line = 0; text.size() < 1024 * 1024; ++line) {
        text += "line " + std::to_string(line) + " of a long text, plain words and a tilde ~ ";
        if (line % 10 == 0)
            text += coloured ? "\x1b[01;34m\u201Cdir\u0159\u201D\x1b[0m" : "\u201Cdir\u0159\u201D";
        text += "\n";
    }
    return text;
}

void convert(benchmark::State& state, convert::InputKind kind)
{
    const std::string text = longText(kind == convert::InputKind::Ansi);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    convert::ConvertOptions options;
    options.kind = kind;
    options.outside = convert::OutsideCharacters::Substitute;
    for (auto _ : state) {
        auto converted = convert::toMarkup(bytes, options);
        if (!converted) {
            state.SkipWithError(converted.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(converted->markup.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(convert, plainSubstituted, convert::InputKind::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convert, ansiSubstituted, convert::InputKind::Ansi)->Unit(benchmark::kMillisecond);

}  // namespace
