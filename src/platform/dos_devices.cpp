/*
 * Compares a typed name, less one closing colon, with fixed device names; whatever matches none of
 * them is left to be a file name.
 */
#include "platform/dos.h"

namespace selfview::platform {
namespace {

// Only `typed` is folded to capitals, so `device` must be given in capitals to match.
bool sameDeviceName(std::string_view typed, std::string_view device)
{
    if (typed.size() != device.size())
        return false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != device[i])
            return false;
    }
    return true;
}

}  // namespace

DosDevice dosDeviceNamed(std::string_view name)
{
    // back() needs a non-empty name. Just one colon goes: "prn:" matches, "PRN::" does not.
    if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    if (sameDeviceName(name, "LPT1") || sameDeviceName(name, "PRN"))
        return DosDevice::Printer1;
    if (sameDeviceName(name, "LPT2"))
        return DosDevice::Printer2;
    if (sameDeviceName(name, "NUL") || sameDeviceName(name, "CON"))
        return DosDevice::Discard;
    for (std::string_view missing : {"AUX", "LPT3", "COM1", "COM2", "COM3", "COM4", "CLOCK$"}) {
        if (sameDeviceName(name, missing))
            return DosDevice::Missing;
    }
    // Names are compared whole, so "NUL.TXT", "C:\NUL" and an empty name end here.
    return DosDevice::None;
}

}  // namespace selfview::platform
