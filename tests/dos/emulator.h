// The DOS viewer's own 8086 code, run under the unicorn engine on the very segment the C++
// services work on. The door between the two is narrow: exactly the BIOS and DOS functions the
// viewer calls, answered by the platform services the host viewer uses. Anything else it tries
// (another interrupt or function, a port access, a jump out of its code, a loop that never waits
// for a key) ends the run with an error that shows the registers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/result.h"
#include "platform/machine.h"

namespace selfview::testing {

// Where DOS put the program segment prefix; any paragraph would do, as the code is all near.
inline constexpr std::uint16_t kProgramSegment = 0x1000;

// More than any one run of the test documents needs by two orders of magnitude.
inline constexpr std::uint64_t kDefaultInstructionBudget = 200'000'000;

struct EmulatorRun {
    std::uint64_t instructions = 0;
    // The deepest the stack went below FFFEh, the entry stub's return address included.
    std::uint16_t stackBytes = 0;
};

class Emulator {
public:
    explicit Emulator(platform::Machine& machine);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Loads the segment as DOS loads the image and runs it from 0100h until the program ends
    // (INT 20h, or Ctrl-C or the end of the input inside a line entry).
    Result<EmulatorRun> run(std::uint64_t instructionBudget = kDefaultInstructionBudget);

    // Instructions executed so far in this run, for measurements taken while it goes.
    std::uint64_t instructions() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace selfview::testing
