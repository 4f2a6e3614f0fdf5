// The in-memory backend as one machine around a segment: the text screen, the keys of a script
// and a file store (one that refuses everything, unless another is given). Tests, benchmarks, the
// fuzzer and `selfview shot` run the viewers on it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "image/segment.h"
#include "platform/dos.h"
#include "platform/key.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/refusing_files.h"
#include "platform/text_screen.h"

namespace selfview::platform {

// The script's keys, one per wait; when they run out, the input has ended. A watcher, when set,
// sees every wait before its key is handed out, with the number of keys still to come (0 at the
// wait that the script can no longer answer).
class MemoryKeyboard : public Keyboard {
public:
    using Watcher = std::function<void(std::size_t keysLeft)>;

    explicit MemoryKeyboard(std::vector<Key> keys) : script_(std::move(keys)) {}
    std::optional<Key> readKey() override
    {
        if (watcher_)
            watcher_(script_.keysLeft());
        return script_.readKey();
    }
    void watch(Watcher watcher) { watcher_ = std::move(watcher); }
    std::size_t keysLeft() const { return script_.keysLeft(); }

private:
    ScriptedKeyboard script_;
    Watcher watcher_;
};

struct MemoryMachine {
    explicit MemoryMachine(Segment& segment, std::vector<Key> keys = {})
        : keyboard(std::move(keys)), machine{segment, screen, keyboard, refusingFiles}
    {
    }
    MemoryMachine(Segment& segment, std::vector<Key> keys, DosFiles& files)
        : keyboard(std::move(keys)), machine{segment, screen, keyboard, files}
    {
    }
    MemoryMachine(const MemoryMachine&) = delete;
    MemoryMachine& operator=(const MemoryMachine&) = delete;

    TextScreen screen;
    MemoryKeyboard keyboard;
    RefusingFiles refusingFiles;
    Machine machine;
};

}  // namespace selfview::platform
