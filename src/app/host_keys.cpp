/*
 * Builds one table of key groups on first use and answers every lookup from it. An entry pairs a
 * key with an action, and with a scan code where the action is to press a PC key. hostKeyFor walks
 * the groups in table order, passes over those the reader's habits rule out, and returns a copy of
 * the first match, so a key listed twice would keep its earlier meaning.
 */
#include "app/host_keys.h"

#include <string>

#include "image/fixed_data.h"
#include "platform/scan_codes.h"

namespace selfview::app {
namespace {

using platform::Key;
namespace scan = platform::scan;

Key typed(char character) { return scan::keyForCharacter(static_cast<std::uint8_t>(character)); }

Key named(std::string_view name, scan::Modifier modifier = scan::Modifier::None)
{
    // A name that keyForName does not know becomes a default Key instead of an error, so a
    // misspelt name in the table goes unreported.
    return scan::keyForName(name, modifier).value_or(Key{});
}

HostKeyGroup standingFor(std::string_view names, std::uint8_t pcScanCode, std::vector<Key> keys)
{
    HostKeyGroup group{names, {}, false, {}};
    for (const Key key : keys)
        group.keys.push_back(HostKey{key, HostAction::PressPcKey, pcScanCode});
    return group;
}

HostKeyGroup doing(std::string_view names, std::string_view does, HostAction action, std::vector<Key> keys,
                   bool terminalOnly = false)
{
    HostKeyGroup group{names, does, terminalOnly, {}};
    // No PC key is pressed for these, so the scan code stays 0; look at the action before using
    // it.
    for (const Key key : keys)
        group.keys.push_back(HostKey{key, action, 0});
    return group;
}

// Alt with a bookmark's digit for the F-key that jumps to it: Alt+1 for F1, Alt+0 for F10.
HostKeyGroup altDigits()
{
    HostKeyGroup group{"Alt+1..Alt+0", {}, false, {}};
    // Both bounds are included, and the scan codes between them must be consecutive.
    for (std::uint8_t scanCode = fixed::kFirstBookmarkScanCode; scanCode <= fixed::kLastBookmarkScanCode; ++scanCode) {
        const auto digit = static_cast<char>(fixed::bookmarkDigitOfKey(scanCode));
        // The view needs its length of 1 given, as no NUL follows the single character.
        group.keys.push_back(
            HostKey{named(std::string_view(&digit, 1), scan::Modifier::Alt), HostAction::PressPcKey, scanCode});
    }
    return group;
}

std::vector<HostKeyGroup> makeHostKeyGroups()
{
    const std::uint8_t findKey = scan::scanCodeOfLetterOrDigit('f');
    const std::uint8_t continueKey = scan::scanCodeOfLetterOrDigit('c');
    return {
        standingFor("/", findKey, {typed('/')}),
        standingFor("n", continueKey, {typed('n')}),
        standingFor("Space", scan::kPgDn, {named("Space")}),
        standingFor("b", scan::kPgUp, {typed('b')}),
        standingFor("j Enter", scan::kDown, {typed('j'), named("Enter")}),
        standingFor("k", scan::kUp, {typed('k')}),
        doing("d", "half a window down", HostAction::HalfWindowDown, {typed('d')}),
        doing("u", "half a window up", HostAction::HalfWindowUp, {typed('u')}),
        standingFor("g <", scan::kHome, {typed('g'), typed('<')}),
        standingFor("G >", scan::kEnd, {typed('G'), typed('>')}),
        altDigits(),
        doing("h ?", "this help", HostAction::Help, {typed('h'), typed('?')}),
        doing("Ctrl-L", "draw the screen again", HostAction::Redraw, {named("l", scan::Modifier::Ctrl)}),
        doing("Ctrl-Z", "suspend (fg resumes)", HostAction::Suspend, {named("z", scan::Modifier::Ctrl)}, true),
        // An image without Esc in its KeyTable could not be left otherwise; Ctrl-C leaves as
        // Ctrl-Break, which a terminal lacks, does on DOS.
        doing("q Q Ctrl-C", "leave", HostAction::Leave, {typed('q'), typed('Q'), named("c", scan::Modifier::Ctrl)},
              true),
    };
}

}  // namespace

const std::vector<HostKeyGroup>& hostKeyGroups()
{
    // Built by the first call, which C++ makes thread-safe; later calls hand out the same table.
    static const std::vector<HostKeyGroup> groups = makeHostKeyGroups();
    return groups;
}

bool hasHostKeys(platform::KeyHabits habits) { return habits != platform::KeyHabits::Pc; }

std::optional<HostKey> hostKeyFor(Key key, platform::KeyHabits habits)
{
    if (!hasHostKeys(habits))
        return std::nullopt;
    for (const auto& group : hostKeyGroups()) {
        // With web habits q, Q, Ctrl-C and Ctrl-Z therefore find nothing here, while Space still
        // gives PgDn.
        if (group.terminalOnly && habits != platform::KeyHabits::Terminal)
            continue;
        for (const auto& hostKey : group.keys) {
            if (hostKey.key == key)
                return hostKey;
        }
    }
    return std::nullopt;
}

}  // namespace selfview::app
