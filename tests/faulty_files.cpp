/*
 * Implements a wrapper that injects errors into a DOS-style file service and logs its calls, and
 * an in-memory service that can sit beneath it. The wrapper's create, open and write first claim a
 * pending fault and pass the call on only if none refuses it, while close calls through first.
 * Results go back through record, so the log holds what the caller was told, not what happened
 * below. In the in-memory service create and open get handles from addHandle, and write and close
 * look them up in the same table.
 */
#include "faulty_files.h"

#include <algorithm>
#include <utility>

#include "image/report_format.h"

namespace selfview::testing {
namespace {

using platform::DosError;
using platform::DosHandle;
using platform::DosResult;

DosResult refused(DosError error) { return DosResult{0, error}; }

// The fault, the first time it is asked for; nothing after that.
std::optional<DosError> takeFault(std::optional<DosError>& fault) { return std::exchange(fault, std::nullopt); }

std::string describe(const DosResult& result)
{
    if (!result.ok())
        return "error " + report::hexByte(static_cast<std::uint8_t>(result.error));
    return std::to_string(result.value);
}

}  // namespace

DosResult FaultyFiles::record(std::string call, const DosResult& result)
{
    calls.push_back(std::move(call) + " -> " + describe(result));
    return result;
}

DosResult FaultyFiles::attributes(std::string_view name)
{
    return record("attributes " + std::string(name), files_.attributes(name));
}

DosResult FaultyFiles::create(std::string_view name)
{
    // The fault is taken before the wrapped service is called, so a refused create uses up no
    // handle there and leaves an existing file's content alone.
    const auto fault = takeFault(faults_.createError);
    return record("create " + std::string(name), fault ? refused(*fault) : files_.create(name));
}

DosResult FaultyFiles::open(std::string_view name, std::uint8_t accessMode)
{
    const auto fault = takeFault(faults_.openError);
    return record("open " + std::string(name) + " mode " + report::hexByte(accessMode),
                  fault ? refused(*fault) : files_.open(name, accessMode));
}

DosResult FaultyFiles::write(DosHandle handle, std::span<const std::uint8_t> bytes)
{
    std::string call = "write " + std::to_string(handle) + " " + std::to_string(bytes.size());
    // A write of no bytes has its own fault, so it leaves writeError and shortWriteBytes pending
    // for writes that carry data.
    if (bytes.empty()) {
        const auto fault = takeFault(faults_.cutError);
        return record(std::move(call), fault ? refused(*fault) : files_.write(handle, bytes));
    }
    // With both data faults set, this one goes first and the short write waits for a later call.
    if (const auto fault = takeFault(faults_.writeError))
        return record(std::move(call), refused(*fault));
    // Only a write longer than the limit uses up this fault. With a limit of 10, a write of 10
    // bytes passes whole; a later one of 25 passes on its first 10 and is logged as 25 asked, 10
    // written.
    if (faults_.shortWriteBytes && *faults_.shortWriteBytes < bytes.size()) {
        const auto shortened = bytes.first(*std::exchange(faults_.shortWriteBytes, std::nullopt));
        return record(std::move(call), files_.write(handle, shortened));
    }
    return record(std::move(call), files_.write(handle, bytes));
}

DosResult FaultyFiles::close(DosHandle handle)
{
    DosResult result = files_.close(handle);
    // A close that fails by itself keeps its own error and leaves the fault pending for the next
    // one that succeeds.
    if (result.ok()) {
        if (const auto fault = takeFault(faults_.closeError))
            result = refused(*fault);
    }
    return record("close " + std::to_string(handle), result);
}

DosResult FaultyFiles::remove(std::string_view name)
{
    return record("remove " + std::string(name), files_.remove(name));
}

DosResult MemoryFiles::addHandle(OpenFile file)
{
    // Gives out the lowest free handle: emplace changes nothing when the number is taken, so with
    // 5 and 7 open the next is 6. The file is passed as a copy because a failed try must leave it
    // intact for the next number.
    for (DosHandle handle = platform::kFirstFileHandle; handle < platform::kFileHandleLimit; ++handle) {
        if (open_.emplace(handle, file).second)
            return DosResult{handle, DosError::None};
    }
    return refused(DosError::TooManyOpenFiles);
}

DosResult MemoryFiles::attributes(std::string_view name)
{
    const std::string key(name);
    // The order decides for a name listed in more than one place: device before folder, folder
    // before file.
    if (devices.contains(key))
        return DosResult{0x00, DosError::None};
    if (folders.contains(key))
        return DosResult{0x10, DosError::None};
    if (files.contains(key))
        return DosResult{0x20, DosError::None};
    return refused(name.empty() ? DosError::PathNotFound : DosError::FileNotFound);
}

DosResult MemoryFiles::create(std::string_view name)
{
    const std::string key(name);
    if (devices.contains(key))
        return addHandle(OpenFile{key, true});
    if (name.empty())
        return refused(DosError::PathNotFound);
    if (folders.contains(key))
        return refused(DosError::AccessDenied);
    // The handle comes first, so that when none is free the old content survives; only then is the
    // file emptied, or made if it was missing.
    const DosResult added = addHandle(OpenFile{key, false});
    if (added.ok())
        files[key].clear();
    return added;
}

DosResult MemoryFiles::open(std::string_view name, std::uint8_t accessMode)
{
    const std::string key(name);
    // Only the low three bits are checked: 0x42 passes as 2, while 0x07 is refused.
    if ((accessMode & 0x07) > 0x02)
        return refused(DosError::InvalidAccessCode);
    if (devices.contains(key))
        return addHandle(OpenFile{key, true});
    if (folders.contains(key))
        return refused(DosError::AccessDenied);
    if (!files.contains(key))
        return refused(name.empty() ? DosError::PathNotFound : DosError::FileNotFound);
    return addHandle(OpenFile{key, false});
}

DosResult MemoryFiles::write(DosHandle handle, std::span<const std::uint8_t> bytes)
{
    const auto found = open_.find(handle);
    if (found == open_.end())
        return refused(DosError::InvalidHandle);
    OpenFile& file = found->second;
    // Devices ignore the position and append, so an empty write cuts nothing from them.
    if (file.device) {
        devices[file.name].append(bytes.begin(), bytes.end());
        return DosResult{static_cast<std::uint16_t>(bytes.size()), DosError::None};
    }
    std::string& content = files[file.name];
    // An empty write ends the file at the handle's position: after "abc" is written over
    // "0123456789" the content is "abc3456789", and this cuts it to "abc". The minimum keeps it
    // from growing the file when another handle has already made it shorter.
    if (bytes.empty()) {
        content.resize(std::min(content.size(), file.position));
        return DosResult{0, DosError::None};
    }
    // The string must be long enough before the copy, which does not extend it.
    if (content.size() < file.position + bytes.size())
        content.resize(file.position + bytes.size());
    std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(file.position));
    file.position += bytes.size();
    return DosResult{static_cast<std::uint16_t>(bytes.size()), DosError::None};
}

DosResult MemoryFiles::close(DosHandle handle)
{
    if (open_.erase(handle) == 0)
        return refused(DosError::InvalidHandle);
    return DosResult{0, DosError::None};
}

DosResult MemoryFiles::remove(std::string_view name)
{
    const std::string key(name);
    if (devices.contains(key) || folders.contains(key))
        return refused(DosError::AccessDenied);
    if (files.erase(key) == 0)
        return refused(name.empty() ? DosError::PathNotFound : DosError::FileNotFound);
    return DosResult{0, DosError::None};
}

}  // namespace selfview::testing
