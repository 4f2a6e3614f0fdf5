// The terminal's key decoder against any input a terminal might send. Each input byte is a piece:
// FFh is a pause (nothing within the wait), FEh and the next byte a curses key code with one of a
// few terminfo names, anything else a character (FDh and the next two bytes one above 7Fh).
// Whatever arrives, every read ends and gives a key, a stop or nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace {

using selfview::platform::terminal::TerminalInput;

class FuzzedInput : public selfview::platform::terminal::TerminalInputSource {
public:
    explicit FuzzedInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return bytes_.empty(); }

    std::optional<TerminalInput> next(int) override
    {
        static constexpr std::array<std::string_view, 6> kNames{"", "kUP5", "kDC3", "kNXT2", "kHOM9", "KEY_F(1)"};
        if (bytes_.empty())
            return std::nullopt;
        const std::uint8_t byte = take();
        if (byte == 0xFF)
            return std::nullopt;
        if (byte == 0xFE) {
            const std::uint8_t code = take();
            // KEY_MIN (0401) up: the codes curses gives, and the extended ones above KEY_MAX.
            return TerminalInput{TerminalInput::Kind::KeyCode, static_cast<wint_t>(0401 + code * 3),
                                 std::string(kNames[code % kNames.size()])};
        }
        if (byte == 0xFD) {
            const auto high = take();
            const auto low = take();
            return TerminalInput{TerminalInput::Kind::Character, static_cast<wint_t>(high << 8 | low), {}};
        }
        return TerminalInput{TerminalInput::Kind::Character, byte, {}};
    }

private:
    std::uint8_t take()
    {
        if (bytes_.empty())
            return 0;
        const std::uint8_t byte = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return byte;
    }

    std::span<const std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedInput input(std::span(data, size));
    while (!input.empty()) {
        if (const auto first = input.next(0))
            (void)selfview::platform::terminal::decodeInput(*first, input);
    }
    return 0;
}
