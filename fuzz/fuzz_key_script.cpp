// The key-script parser against any text. A script it takes holds no more keys than the limit;
// a refusal is one line; and two scripts it takes, joined by a blank, give their two key lists
// one after the other (where together they stay within the limit).
//
// The input is split at its first NUL byte into the two scripts; without one, the second is empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_script.h"

namespace {

using selfview::platform::kMaxScriptKeys;
using selfview::platform::parseKeyScript;

[[noreturn]] void fail(const char* what, std::string_view script)
{
    std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(script.size()), script.data());
    std::abort();
}

// The keys of a script, checked on the way; nothing when it is refused.
std::optional<std::vector<selfview::platform::Key>> keysOf(std::string_view script)
{
    auto keys = parseKeyScript(script);
    if (!keys) {
        if (keys.error().message.empty() || keys.error().message.find('\n') != std::string::npos)
            fail("a refusal that is not one line", script);
        return std::nullopt;
    }
    if (keys->size() > kMaxScriptKeys)
        fail("more keys than a script may hold", script);
    return std::move(*keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view first = input.substr(0, split);
    const std::string_view second = split < input.size() ? input.substr(split + 1) : std::string_view();

    const auto firstKeys = keysOf(first);
    const auto secondKeys = keysOf(second);
    if (!firstKeys || !secondKeys || firstKeys->size() + secondKeys->size() > kMaxScriptKeys)
        return 0;
    const std::string joined = std::string(first) + " " + std::string(second);
    const auto joinedKeys = keysOf(joined);
    if (!joinedKeys)
        fail("two scripts that parse are refused joined", joined);
    auto expected = *firstKeys;
    expected.insert(expected.end(), secondKeys->begin(), secondKeys->end());
    if (*joinedKeys != expected)
        fail("two scripts joined give other keys", joined);
    return 0;
}
