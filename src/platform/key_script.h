// Key scripts: the one syntax for feeding keys to a viewer (shot --keys, tests, benchmarks).
//   key names   Esc Enter Backspace Tab Space Left Right Up Down Home End PgUp PgDn Ins Del F1..F12
//   a letter or digit: a..z A..Z 0..9 (the case sets the character code)
//   chords      Alt+X Ctrl+X Shift+F1 ...
//   "some text" each character typed in turn (\" and \\ inside the quotes)
//   Name*N      the key N times
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "image/result.h"
#include "platform/key.h"

namespace selfview::platform {

// A script may hold this many keys at the most, repeats and quoted characters counted one by one.
inline constexpr std::size_t kMaxScriptKeys = 1'000'000;

Result<std::vector<Key>> parseKeyScript(std::string_view script);

// Hands out a script's keys one at a time; when they run out, the input has ended.
class ScriptedKeyboard : public Keyboard {
public:
    explicit ScriptedKeyboard(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
    std::optional<Key> readKey() override;
    std::size_t keysLeft() const { return keys_.size(); }

private:
    std::deque<Key> keys_;
};

}  // namespace selfview::platform
