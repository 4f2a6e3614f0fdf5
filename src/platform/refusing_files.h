// A file store that refuses every call, for runs that must never touch the disk: benchmarks,
// the fuzzer, tests of everything but writing.
#pragma once

#include "platform/dos.h"

namespace selfview::platform {

class RefusingFiles : public DosFiles {
public:
    DosResult attributes(std::string_view) override { return refused(); }
    DosResult create(std::string_view) override { return refused(); }
    DosResult open(std::string_view, std::uint8_t) override { return refused(); }
    DosResult write(DosHandle, std::span<const std::uint8_t>) override { return refused(); }
    DosResult close(DosHandle) override { return refused(); }
    DosResult remove(std::string_view) override { return refused(); }

private:
    static DosResult refused() { return {0, DosError::AccessDenied}; }
};

}  // namespace selfview::platform
