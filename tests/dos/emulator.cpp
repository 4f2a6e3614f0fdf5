/*
 * Runs 16-bit x86 code from a Machine's segment in the unicorn engine and reports how the run
 * went. run() maps the segment, installs the hooks, sets the starting registers and starts the
 * engine; from then on the hooks do the work, sharing one State passed as their user data.
 * onInterrupt routes a software interrupt to a handler that takes its arguments from the
 * registers, calls the Machine's screen, keyboard or files, and writes the answer back into the
 * registers. A hook cannot return an error to run(), so fail() and end() record the outcome in
 * State and stop the engine, and run() examines it once uc_emu_start returns.
 */
#include "dos/emulator.h"

#include <unicorn/unicorn.h>

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "image/layout.h"
#include "image/report_format.h"
#include "platform/pc_services.h"

namespace selfview::testing {
namespace {

using platform::DosResult;
namespace service = platform::service;

// Linear address of the segment's first byte: 1000h * 16 = 10000h. Hooks receive linear addresses
// and subtract this to get an offset. Unicorn maps memory in 4 KB pages, so the value must stay a
// multiple of 1000h.
constexpr std::uint64_t kBase = std::uint64_t{kProgramSegment} * 16;
constexpr std::uint32_t kCarryFlag = 0x0001;
// Interrupts enabled, as DOS starts a program; bit 1 is always set on the 8086.
constexpr std::uint32_t kStartFlags = 0x0202;
// What a BIOS call leaves in AX when it returns nothing there: the viewer must not count on AX.
constexpr std::uint16_t kLostAx = 0xA5A5;
// Stack writes are watched from here up; the viewer's data never reaches this far.
constexpr Address kStackWatchStart = 0xFF00;

// Expects an offset within the segment, not a linear address. Both ranges exclude their upper
// bound.
bool inViewerCode(std::uint64_t ip)
{
    const bool inStub = ip >= layout::kEntryCall && ip < layout::kBanner;
    const bool inZone = ip >= layout::kCodeZone && ip < layout::kCodeZone + layout::kCodeZoneBytes;
    return inStub || inZone;
}

}  // namespace

// The hooks hold a raw pointer to this object while the engine exists, so it must not move;
// Emulator keeps it on the heap behind a unique_ptr.
struct Emulator::State {
    explicit State(platform::Machine& m) : machine(m) {}

    platform::Machine& machine;
    uc_engine* uc = nullptr;
    std::uint64_t instructions = 0;
    std::uint64_t budget = 0;
    // Segment offset of the deepest watched stack write. It starts one past the last offset, which
    // stands for "no write seen".
    std::uint64_t lowestStackWrite = layout::kSegmentBytes;
    std::optional<std::string> failure;
    bool ended = false;

    // Unicorn writes as many bytes as the register is wide, so the buffer is zeroed first and the
    // low word is kept.
    std::uint16_t reg(int id) const
    {
        std::uint32_t value = 0;
        uc_reg_read(uc, id, &value);
        return static_cast<std::uint16_t>(value);
    }
    void setReg(int id, std::uint16_t value)
    {
        std::uint32_t wide = value;
        uc_reg_write(uc, id, &wide);
    }
    std::uint8_t high(int id) const { return static_cast<std::uint8_t>(reg(id) >> 8); }
    std::uint8_t low(int id) const { return static_cast<std::uint8_t>(reg(id)); }

    // Reads the flags and writes them back with one bit changed, so the interrupt flag and the
    // others survive a service call.
    void setCarry(bool carry)
    {
        std::uint32_t flags = 0;
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
        flags = carry ? flags | kCarryFlag : flags & ~kCarryFlag;
        uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
    }

    std::string registers() const
    {
        static constexpr std::array<std::pair<const char*, int>, 14> kRegisters{{
            {"AX", UC_X86_REG_AX},
            {"BX", UC_X86_REG_BX},
            {"CX", UC_X86_REG_CX},
            {"DX", UC_X86_REG_DX},
            {"SI", UC_X86_REG_SI},
            {"DI", UC_X86_REG_DI},
            {"BP", UC_X86_REG_BP},
            {"SP", UC_X86_REG_SP},
            {"IP", UC_X86_REG_IP},
            {"FLAGS", UC_X86_REG_FLAGS},
            {"CS", UC_X86_REG_CS},
            {"DS", UC_X86_REG_DS},
            {"ES", UC_X86_REG_ES},
            {"SS", UC_X86_REG_SS},
        }};
        std::string text;
        for (const auto& [name, id] : kRegisters)
            text += std::string(text.empty() ? "" : " ") + name + "=" + report::hexWord(reg(id));
        return text;
    }

    // Only the first failure is kept, with the registers as they were at that moment; a later one
    // cannot hide the cause. Callers return straight after it, so a refused call changes no
    // registers.
    void fail(const std::string& what)
    {
        if (!failure)
            failure = what + "; after " + std::to_string(instructions) + " instructions; " + registers();
        uc_emu_stop(uc);
    }

    // Sets the flag that lets run() tell a proper program end from an engine that stopped for some
    // other reason.
    void end()
    {
        ended = true;
        uc_emu_stop(uc);
    }

    // Follows the DOS convention: on success AX holds the value and carry is clear, on failure AX
    // holds the error code and carry is set. A result with value 5 gives AX=0005h without carry;
    // error 2 gives AX=0002h with carry.
    void answer(const DosResult& result)
    {
        setReg(UC_X86_REG_AX, result.ok() ? result.value : static_cast<std::uint16_t>(result.error));
        setCarry(!result.ok());
    }

    std::string nameAtDx() const { return platform::nameAt(machine.segment, reg(UC_X86_REG_DX)); }

    void video();
    void keyboard();
    void dos();
};

// Each accepted function ends by overwriting AX, while a refused one returns before that.
void Emulator::State::video()
{
    auto& screen = machine.screen;
    const std::uint8_t function = high(UC_X86_REG_AX);
    const std::uint8_t page = high(UC_X86_REG_BX);
    switch (function) {
    case service::kSetCursor:
        if (page != 0)
            return fail("INT 10h 02h on display page " + report::hexByte(page) + "; the viewer uses page 0 only");
        screen.setCursor(high(UC_X86_REG_DX), low(UC_X86_REG_DX));
        break;
    case service::kScrollUp:
    case service::kScrollDown: {
        // CH, CL and DH, DL are the window's two corners. BH carries the attribute for the blanked
        // lines here, not a page number, so these two functions have no page check.
        const platform::Window window{high(UC_X86_REG_CX), low(UC_X86_REG_CX), high(UC_X86_REG_DX), low(UC_X86_REG_DX)};
        if (function == service::kScrollUp)
            screen.scrollUp(low(UC_X86_REG_AX), high(UC_X86_REG_BX), window);
        else
            screen.scrollDown(low(UC_X86_REG_AX), high(UC_X86_REG_BX), window);
        break;
    }
    case service::kWriteCell:
        // CX is the repeat count of this function; anything but 1 would ask for more cells than
        // the single writeCell below draws.
        if (page != 0 || reg(UC_X86_REG_CX) != 1)
            return fail("INT 10h 09h with page " + report::hexByte(page) +
                        " and CX=" + report::hexWord(reg(UC_X86_REG_CX)) + "; the viewer writes one cell on page 0");
        screen.writeCell(low(UC_X86_REG_AX), low(UC_X86_REG_BX));
        break;
    case service::kTeletype:
        if (page != 0)
            return fail("INT 10h 0Eh on display page " + report::hexByte(page) + "; the viewer uses page 0 only");
        screen.teletype(low(UC_X86_REG_AX));
        break;
    default: return fail("INT 10h function " + report::hexByte(function) + " is not one the viewer may call");
    }
    setReg(UC_X86_REG_AX, kLostAx);
}

void Emulator::State::keyboard()
{
    const std::uint8_t function = high(UC_X86_REG_AX);
    if (function != service::kReadKey)
        return fail("INT 16h function " + report::hexByte(function) + " is not one the viewer may call");
    // A script that has run out leaves the reader nothing to press but Esc.
    const platform::Key key = machine.keyboard.readKey().value_or(platform::Key{0x01, 0x1B});
    // Scan code in AH, character in AL: the substituted Esc gives 011Bh.
    setReg(UC_X86_REG_AX, static_cast<std::uint16_t>(key.scanCode << 8 | key.character));
}

// BX, CX and DX are read once before the dispatch; DX serves as an offset into the machine's
// segment, CX as a byte count or attributes, BX as a file handle.
void Emulator::State::dos()
{
    auto& files = machine.files;
    Segment& segment = machine.segment;
    const std::uint8_t function = high(UC_X86_REG_AX);
    const std::uint16_t bx = reg(UC_X86_REG_BX);
    const std::uint16_t cx = reg(UC_X86_REG_CX);
    const std::uint16_t dx = reg(UC_X86_REG_DX);
    switch (function) {
    case service::kPrintString:
        platform::printDollarString(machine.screen, segment, dx);
        // DOS hands back the terminator in AL, and AH keeps the function number.
        setReg(UC_X86_REG_AX, static_cast<std::uint16_t>(service::kPrintString << 8 | '$'));
        return;
    case service::kReadLine:
        // Ctrl-C in a line entry ends the program through DOS's own handler.
        if (platform::readLineInput(machine.screen, machine.keyboard, segment, dx) == platform::LineEntry::ProgramEnded)
            return end();
        setReg(UC_X86_REG_AX, kLostAx);
        return;
    case service::kCreateFile:
        if (cx != 0)
            return fail("INT 21h 3Ch with attributes CX=" + report::hexWord(cx) + "; the viewer creates normal files");
        return answer(files.create(nameAtDx()));
    case service::kOpenFile: return answer(files.open(nameAtDx(), low(UC_X86_REG_AX)));
    case service::kCloseFile: return answer(files.close(bx));
    // as_const picks the read-only view of the segment, since writing a file only reads the CX
    // bytes at DX.
    case service::kWriteFile: return answer(files.write(bx, std::as_const(segment).bytesAt(dx, cx)));
    case service::kDeleteFile: return answer(files.remove(nameAtDx()));
    case service::kFileAttributes: {
        if (low(UC_X86_REG_AX) != 0)
            return fail("INT 21h 43h with AL=" + report::hexByte(low(UC_X86_REG_AX)) +
                        "; the viewer only reads attributes");
        const DosResult found = files.attributes(nameAtDx());
        // The attributes belong in CX, which stays untouched when the lookup fails. answer() then
        // sets AX and carry for both outcomes.
        if (found.ok())
            setReg(UC_X86_REG_CX, found.value);
        return answer(found);
    }
    default: return fail("INT 21h function " + report::hexByte(function) + " is not one the viewer may call");
    }
}

namespace {

// The program-end interrupt has its own case because it takes no function number in AH.
void onInterrupt(uc_engine*, std::uint32_t number, void* user)
{
    auto& state = *static_cast<Emulator::State*>(user);
    switch (number) {
    case service::kVideo: return state.video();
    case service::kKeyboard: return state.keyboard();
    case layout::kProgramEndInterrupt: return state.end();
    case service::kDos: return state.dos();
    default: return state.fail("INT " + report::hexByte(number) + " is not a service the viewer may call");
    }
}

// Unicorn calls this before each instruction executes, so a stray jump is caught before its target
// runs. With a budget of 100,000 the 100,001st instruction fails the run, and the counter in the
// message includes it.
void onInstruction(uc_engine*, std::uint64_t address, std::uint32_t, void* user)
{
    auto& state = *static_cast<Emulator::State*>(user);
    if (++state.instructions > state.budget)
        return state.fail("the viewer ran past its budget of " + std::to_string(state.budget) +
                          " instructions without ending: a loop that never waits for a key");
    // Testing against kBase first keeps the unsigned subtraction from wrapping. The upper bound is
    // exclusive, hence the - 1 in the printed range.
    if (address < kBase || !inViewerCode(address - kBase))
        return state.fail("execution left the viewer's code (0100h-0104h and " + report::hexWord(layout::kCodeZone) +
                          "-" + report::hexWord(layout::kCodeZone + layout::kCodeZoneBytes - 1) +
                          ") at linear address " + std::to_string(address));
}

// The viewer reaches the hardware only through BIOS and DOS; a port access is a fault.
std::uint32_t onPortIn(uc_engine*, std::uint32_t port, int, void* user)
{
    static_cast<Emulator::State*>(user)->fail("IN from port " + report::hexWord(port) + ": the viewer uses no ports");
    // The callback must supply a value for AL or AX even though the run has already failed.
    return 0xFF;
}

void onPortOut(uc_engine*, std::uint32_t port, int, std::uint32_t value, void* user)
{
    static_cast<Emulator::State*>(user)->fail("OUT to port " + report::hexWord(port) + " (value " +
                                              report::hexWord(value) + "): the viewer uses no ports");
}

// Keeps the lowest offset written. The hook is registered for the watched range only, so the
// address is at least kBase and the subtraction cannot wrap.
void onStackWrite(uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* user)
{
    auto& state = *static_cast<Emulator::State*>(user);
    if (address - kBase < state.lowestStackWrite)
        state.lowestStackWrite = address - kBase;
}

}  // namespace

// The engine is opened in run(), not here, so construction cannot fail on unicorn's side.
Emulator::Emulator(platform::Machine& machine) : state_(std::make_unique<State>(machine)) {}

Emulator::~Emulator()
{
    // The handle is null when run() was not called or could not open the engine.
    if (state_->uc != nullptr)
        uc_close(state_->uc);
}

std::uint64_t Emulator::instructions() const { return state_->instructions; }

Result<EmulatorRun> Emulator::run(std::uint64_t instructionBudget)
{
    State& state = *state_;
    auto unicornError = [](const char* what, uc_err error) {
        return Error{std::string("emulator: ") + what + ": " + uc_strerror(error)};
    };
    // A non-null handle marks a used Emulator, whether its run succeeded or not. The counters, the
    // failure and the segment's bytes would otherwise carry over into a second run.
    if (state.uc != nullptr)
        return Error{"emulator: an Emulator runs its image once"};
    if (uc_err error = uc_open(UC_ARCH_X86, UC_MODE_16, &state.uc); error != UC_ERR_OK) {
        // Leaves nothing for the destructor to close.
        state.uc = nullptr;
        return unicornError("cannot start the 8086", error);
    }
    state.budget = instructionBudget;

    // The program segment prefix's INT 20h, and the zero word DOS leaves on the stack, so a
    // RET from the entry point would end the program as on DOS.
    Segment& segment = state.machine.segment;
    segment.setByte(0x0000, layout::kIntOpcode);
    segment.setByte(0x0001, layout::kProgramEndInterrupt);
    segment.setWord(layout::kStackTop, 0x0000);
    // The emulated 8086 and the C++ services share one memory: the segment's own bytes.
    if (uc_err error = uc_mem_map_ptr(state.uc, kBase, layout::kSegmentBytes, UC_PROT_ALL, segment.data());
        error != UC_ERR_OK)
        return unicornError("cannot map the segment", error);

    uc_hook interruptHook{};
    uc_hook codeHook{};
    uc_hook stackHook{};
    uc_hook portInHook{};
    uc_hook portOutHook{};
    // A begin address above the end address (1, 0) tells unicorn to call the hook for all
    // addresses. The instruction hooks take the instruction's id as an extra last argument.
    uc_hook_add(state.uc, &interruptHook, UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), &state, 1, 0);
    uc_hook_add(state.uc, &codeHook, UC_HOOK_CODE, reinterpret_cast<void*>(onInstruction), &state, 1, 0);
    uc_hook_add(state.uc, &portInHook, UC_HOOK_INSN, reinterpret_cast<void*>(onPortIn), &state, 1, 0, UC_X86_INS_IN);
    uc_hook_add(state.uc, &portOutHook, UC_HOOK_INSN, reinterpret_cast<void*>(onPortOut), &state, 1, 0, UC_X86_INS_OUT);
    // Here the range is real and its end is inclusive, so ordinary data writes below it cost no
    // callback.
    uc_hook_add(state.uc, &stackHook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(onStackWrite), &state,
                kBase + kStackWatchStart, kBase + layout::kSegmentBytes - 1);

    // As DOS starts a program whose header asks for CS = SS = the prefix's segment; the other
    // registers hold what DOS typically leaves, so nothing can count on them being zero.
    for (int segmentRegister : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
        state.setReg(segmentRegister, kProgramSegment);
    state.setReg(UC_X86_REG_SP, layout::kStackTop);
    state.setReg(UC_X86_REG_AX, 0x0000);
    state.setReg(UC_X86_REG_BX, 0x0000);
    state.setReg(UC_X86_REG_CX, 0x00FF);
    state.setReg(UC_X86_REG_DX, kProgramSegment);
    state.setReg(UC_X86_REG_SI, layout::kLoadAddress);
    state.setReg(UC_X86_REG_DI, layout::kStackTop);
    state.setReg(UC_X86_REG_BP, 0x091C);
    std::uint32_t flags = kStartFlags;
    uc_reg_write(state.uc, UC_X86_REG_EFLAGS, &flags);

    // The stop address lies one past the segment, outside the permitted code. The two zeros mean
    // no time limit and no instruction limit, which leaves the budget in onInstruction as the
    // bound.
    const uc_err error = uc_emu_start(state.uc, kBase + layout::kLoadAddress, kBase + layout::kSegmentBytes, 0, 0);
    // A recorded failure comes first because a stop requested by a hook may look like a normal
    // return, and its message is more precise. A write to unmapped memory has no hook here and so
    // surfaces as a unicorn error below.
    if (state.failure)
        return Error{"DOS viewer: " + *state.failure};
    if (error != UC_ERR_OK)
        return Error{"DOS viewer: the 8086 stopped: " + std::string(uc_strerror(error)) + "; " + state.registers()};
    if (!state.ended)
        return Error{"DOS viewer: the 8086 stopped without ending the program; " + state.registers()};

    EmulatorRun run;
    run.instructions = state.instructions;
    // With the stack top at FFFEh, one near call writes its return address at FFFCh and counts as
    // 2 bytes. Without a watched write the field keeps its 0.
    if (state.lowestStackWrite < layout::kSegmentBytes)
        run.stackBytes = static_cast<std::uint16_t>(layout::kStackTop - state.lowestStackWrite);
    return run;
}

}  // namespace selfview::testing
