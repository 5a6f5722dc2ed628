// The host CPU as an oracle: one instruction run natively from a region below 2 GB that
// also holds the registers, operands in memory and a stack. The region's code loads
// EAX..EDI and the flags, runs the instruction, and stores them back.
//
// Two modes. In 64-bit mode (run) ESP is neither loaded nor stored, and a real-mode
// encoding means the same once the operand-size prefix is toggled, but for a few opcodes
// that 64-bit mode gives other meanings (for_64_bit_mode). In compatibility mode
// (run_compatible: a far return into the 32-bit user code segment and back) every
// real-mode opcode exists, DAA to SALC, PUSHA, BOUND and INTO included; ESP is loaded
// and stored too, ES and DS are kept as the instruction leaves them (the code after it
// stores through DS: it must not be left 0), and a fault the instruction raises (a
// divide error, BOUND's range, INTO's overflow) is caught and reported with the
// registers as the fault left them.
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace host_cpu {

using Bytes = std::vector<std::uint8_t>;

// EAX ECX EDX EBX ESP EBP ESI EDI and EFLAGS. In 64-bit mode ESP is neither loaded nor
// stored: the instructions run must leave it alone.
struct State {
    std::uint32_t r[8];
    std::uint32_t eflags;
};

// The real-mode instruction (prefixes 66 and 67, the opcode and the rest) with its
// operand-size prefix toggled; nothing when it is prefixes alone.
inline std::optional<Bytes> with_operand_size_toggled(const Bytes& real_mode)
{
    Bytes b;
    bool had_66 = false;
    std::size_t k = 0;
    for (; k < real_mode.size() && (real_mode[k] == 0x66 || real_mode[k] == 0x67); ++k)
        if (real_mode[k] == 0x66)
            had_66 = true;
        else
            b.push_back(0x67);
    if (k == real_mode.size())
        return std::nullopt;
    if (!had_66)
        b.push_back(0x66);
    b.insert(b.end(), real_mode.begin() + static_cast<std::ptrdiff_t>(k), real_mode.end());
    return b;
}

// For compatibility mode, whose code segment defaults to 32-bit operands. The address
// size stays as given: a 16-bit address cannot reach the region, and so the tests give
// memory operands as absolute 32-bit addresses in it.
inline std::optional<Bytes> for_compatibility_mode(const Bytes& real_mode) { return with_operand_size_toggled(real_mode); }

// For 64-bit mode: 66 toggled, INC and DEC of a register (40-4F, REX there) as FF /0 and
// FF /1, 82 as 80. Nothing for the opcodes 64-bit mode lacks: DAA, DAS, AAA, AAS, AAM,
// AAD, SALC.
inline std::optional<Bytes> for_64_bit_mode(const Bytes& real_mode)
{
    std::optional<Bytes> b = with_operand_size_toggled(real_mode);
    if (!b)
        return b;
    std::size_t k = 0;
    while ((*b)[k] == 0x66 || (*b)[k] == 0x67)
        ++k;
    std::uint8_t& opcode = (*b)[k];
    for (std::uint8_t lacking : {0x27, 0x2F, 0x37, 0x3F, 0xD4, 0xD5, 0xD6})
        if (opcode == lacking)
            return std::nullopt;
    if (opcode >= 0x40 && opcode <= 0x4F) {
        const auto modrm = static_cast<std::uint8_t>(0xC0 | (opcode & 8) | (opcode & 7));
        opcode = 0xFF;
        b->insert(b->begin() + static_cast<std::ptrdiff_t>(k) + 1, modrm);
    } else if (opcode == 0x82) {
        opcode = 0x80;
    }
    return b;
}

// A fault the instruction raised in compatibility mode: the vector (0 divide error, 4
// INTO's overflow, 5 BOUND's range) and the signal the kernel made of it.
struct Fault {
    int vector;
    int signal;
};

class HostCpu {
public:
    HostCpu()
    {
        void* p = ::mmap(nullptr, SIZE, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p != MAP_FAILED)
            region_ = static_cast<std::uint8_t*>(p);
    }
    ~HostCpu()
    {
        if (region_ != nullptr)
            ::munmap(region_, SIZE);
    }
    HostCpu(const HostCpu&) = delete;
    HostCpu& operator=(const HostCpu&) = delete;

    // False when no executable region below 2 GB could be had.
    bool ok() const { return region_ != nullptr; }

    // code: one instruction in its 64-bit-mode encoding.
    void run(const Bytes& code, State& s)
    {
        load(s);
        build(code, false);
        reinterpret_cast<void (*)()>(region_ + CODE_AT)();
        std::memcpy(&s, region_ + STATE_AT, sizeof s);
    }

    // code: instructions in their compatibility-mode encoding, ESP loaded from s (point
    // it into stack_bytes()). The fault the first raised, if one did: the code after it
    // does not run.
    std::optional<Fault> run_compatible(const Bytes& code, State& s)
    {
        load(s);
        build(code, true);
        struct sigaction handler {};
        handler.sa_sigaction = on_fault;
        handler.sa_flags = SA_SIGINFO;
        sigemptyset(&handler.sa_mask);
        running_ = this;
        fault_.reset();
        ::sigaction(SIGFPE, &handler, &previous_fpe_);
        ::sigaction(SIGSEGV, &handler, &previous_segv_);
        reinterpret_cast<void (*)()>(region_ + CODE_AT)();
        ::sigaction(SIGSEGV, &previous_segv_, nullptr);
        ::sigaction(SIGFPE, &previous_fpe_, nullptr);
        running_ = nullptr;
        std::memcpy(&s, region_ + STATE_AT, sizeof s);
        return fault_;
    }

    // Whether this kernel runs 32-bit code in a 64-bit process: a DAA in compatibility
    // mode, tried in a child process, since a kernel without 32-bit support kills it.
    static bool compatibility_mode_works()
    {
        static const bool works = [] {
            const pid_t child = ::fork();
            if (child == 0) {
                HostCpu host;
                State s{{0x1234000F}, 2};
                s.r[4] = host.stack_address();
                const bool right = host.ok() && !host.run_compatible({0x27}, s) && s.r[0] == 0x12340015;
                ::_exit(right ? 0 : 1);
            }
            int status = 0;
            return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }();
        return works;
    }

    // Memory for the operands (1 KB), and its address on the host.
    std::uint8_t* data() { return region_ + DATA_AT; }
    std::uint32_t data_address() const { return address(DATA_AT); }

    // ES and DS as the instructions left them in compatibility mode, and the selector of
    // the flat data segment they start with (SS's), the one valid selector besides 0.
    std::uint16_t es_after() const { return selector_after(0); }
    std::uint16_t ds_after() const { return selector_after(2); }
    static std::uint16_t flat_selector()
    {
        std::uint16_t ss = 0;
        asm("mov %%ss, %0" : "=r"(ss));
        return ss;
    }

    // The stack the instruction may use in compatibility mode: ESP at stack_address()
    // has 256 bytes above it, and below it 50 KB, room for the kernel's signal frame too.
    std::uint8_t* stack_bytes() { return region_ + GUEST_STACK_AT; }
    std::uint32_t stack_address() const { return address(GUEST_STACK_AT); }

private:
    // The registers and flags, the saved RSP, DS and ES, the code, the operands, the
    // instruction's stack and, above it, the stack the code's own pushes use.
    static constexpr std::size_t SIZE = 0x10000, STATE_AT = 0, FLAGS_AT = STATE_AT + 32, SAVED_RSP_AT = 48,
                                 SAVED_SEGMENTS_AT = 56, SELECTORS_AFTER_AT = 60, CODE_AT = 256, DATA_AT = 2048,
                                 GUEST_STACK_AT = 0xF000, OWN_STACK_TOP = 0xFFF0;
    static constexpr std::uint8_t ESP = 4;

    std::uint32_t address(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(region_) + offset);
    }

    std::uint16_t selector_after(std::size_t at) const
    {
        std::uint16_t v = 0;
        std::memcpy(&v, region_ + SELECTORS_AFTER_AT + at, 2);
        return v;
    }

    void load(const State& s)
    {
        std::memset(region_ + STATE_AT, 0, 8 * 5);
        std::memcpy(region_ + STATE_AT, &s, sizeof s);
    }

    // The same bytes mean the same in both modes but where noted. Absolute [disp32]
    // operands: ModRM rm 100 with a SIB of no base and no index.
    void build(const Bytes& instruction, bool compatibility)
    {
        Bytes c;
        auto bytes = [&c](std::initializer_list<std::uint8_t> b) { c.insert(c.end(), b); };
        auto dword = [&c](std::uint32_t v) {
            for (unsigned k = 0; k < 4; ++k)
                c.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        };
        auto absolute = [&](std::uint8_t reg, std::size_t offset) {
            bytes({static_cast<std::uint8_t>(reg << 3 | 4), 0x25});
            dword(address(offset));
        };
        // Where a far return goes: its offset is patched in once known.
        auto far_return = [&](std::uint8_t selector) {
            bytes({0x6A, selector, 0x68});  // PUSH selector, PUSH offset
            const std::size_t patch = c.size();
            dword(0);
            return patch;
        };
        auto land = [&](std::size_t patch) {
            const std::uint32_t here = address(CODE_AT + c.size());
            std::memcpy(&c[patch], &here, 4);
        };

        bytes({0x53, 0x55});  // PUSH RBX, PUSH RBP
        if (compatibility) {
            // PUSH R12..R15: Intel leaves R8-R15 and the upper halves undefined across the
            // switch to compatibility mode and back.
            bytes({0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57});
            bytes({0x48, 0x89}), absolute(ESP, SAVED_RSP_AT);          // MOV [saved],RSP
            bytes({0x8C, 0xD8, 0x66, 0x89}), absolute(0, SAVED_SEGMENTS_AT);  // MOV EAX,DS; MOV [saved],AX
            bytes({0x8C, 0xC0, 0x66, 0x89}), absolute(0, SAVED_SEGMENTS_AT + 2);
            bytes({0xBC}), dword(address(OWN_STACK_TOP));  // MOV ESP,top (RSP's upper half cleared)
            const std::size_t to_32 = far_return(0x23);
            bytes({0x48, 0xCB});  // RETFQ
            land(to_32);
            bytes({0x8C, 0xD0, 0x8E, 0xD8, 0x8E, 0xC0});  // DS and ES flat, as SS: MOV EAX,SS; MOV DS,EAX; MOV ES,EAX
        }
        for (std::uint8_t r = 0; r < 8; ++r)
            if (r != ESP)
                bytes({0x8B}), absolute(r, STATE_AT + 4 * r);  // MOV r32,[state]
        bytes({0xFF}), absolute(6, FLAGS_AT), bytes({0x9D});  // PUSH [flags]; POPF (FLAGS_AT's upper half stays 0)
        if (compatibility)
            bytes({0x8B}), absolute(ESP, STATE_AT + 4 * ESP);  // MOV ESP,[state]
        instruction_at_ = address(CODE_AT + c.size());
        c.insert(c.end(), instruction.begin(), instruction.end());
        after_instruction_ = address(CODE_AT + c.size());
        if (compatibility) {
            bytes({0x89}), absolute(ESP, STATE_AT + 4 * ESP);   // MOV [state],ESP
            bytes({0x8C}), absolute(0, SELECTORS_AFTER_AT);      // MOV [after],ES
            bytes({0x8C}), absolute(3, SELECTORS_AFTER_AT + 2);  // MOV [after],DS
            bytes({0xBC}), dword(address(OWN_STACK_TOP - 64));  // MOV ESP,top
        }
        bytes({0x9C, 0x8F}), absolute(0, FLAGS_AT);  // PUSHF; POP [flags]
        for (std::uint8_t r = 0; r < 8; ++r)
            if (r != ESP)
                bytes({0x89}), absolute(r, STATE_AT + 4 * r);  // MOV [state],r32
        if (compatibility) {
            const std::size_t to_64 = far_return(0x33);
            bytes({0xCB});  // RETF
            land(to_64);
            bytes({0x48, 0x8B}), absolute(ESP, SAVED_RSP_AT);                 // MOV RSP,[saved]
            bytes({0x0F, 0xB7}), absolute(0, SAVED_SEGMENTS_AT), bytes({0x8E, 0xD8});  // MOVZX EAX,[saved]; MOV DS,EAX
            bytes({0x0F, 0xB7}), absolute(0, SAVED_SEGMENTS_AT + 2), bytes({0x8E, 0xC0});
            bytes({0x41, 0x5F, 0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C});  // POP R15..R12
        }
        bytes({0xFC, 0x5D, 0x5B, 0xC3});  // CLD (the ABI's), POP RBP, POP RBX, RET
        std::memcpy(region_ + CODE_AT, c.data(), c.size());
    }

    // A fault at the instructions (or a trap just after them) resumes after them; any
    // other, such as a kernel's refusal of the far return, goes on to the handler there
    // was before.
    static void on_fault(int signal, siginfo_t*, void* context)
    {
        auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
        HostCpu* self = running_;
        const auto at = static_cast<std::uint64_t>(registers[REG_RIP]);
        if (self == nullptr || at < self->instruction_at_ || at > self->after_instruction_ || self->fault_) {
            ::sigaction(signal, signal == SIGFPE ? &previous_fpe_ : &previous_segv_, nullptr);
            return;
        }
        self->fault_ = Fault{static_cast<int>(registers[REG_TRAPNO]), signal};
        registers[REG_RIP] = self->after_instruction_;
    }

    std::uint8_t* region_ = nullptr;
    std::uint32_t instruction_at_ = 0, after_instruction_ = 0;
    std::optional<Fault> fault_;
    inline static HostCpu* running_ = nullptr;
    inline static struct sigaction previous_fpe_ {}, previous_segv_ {};
};

}  // namespace host_cpu
