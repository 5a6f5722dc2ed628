// 0F FF nn in the vector table's stubs: the BIOS or DOS service nn, run by the host on the
// guest's registers. The service reports CF and ZF in the FLAGS image that the stub's
// IRET will pop (the INT pushed it at SS:SP+4).
#include <cstdio>

#include "cpu/engine/outside_writes.h"
#include "cpu/engine/unknown.h"
#include "cpu/engine/run_flags.h"
#include "cpu/x86/operation_decoder.h"
#include "cpu/x86/families.h"
#include "cpu/x86/interrupts.h"
#include "cpu/x86/pc_interface.h"
#include "cpu/x86/stack.h"

namespace {

ServiceRegisters registers_of(const Live& s)
{
    ServiceRegisters r;
    r.ax = word_register<reg::AX>(s);
    r.bx = word_register<reg::BX>(s);
    r.cx = word_register<reg::CX>(s);
    r.dx = word_register<reg::DX>(s);
    r.si = word_register<reg::SI>(s);
    r.di = word_register<reg::DI>(s);
    r.bp = word_register<reg::BP>(s);
    r.ds = cpu.DS;
    r.es = cpu.ES;
    return r;
}

void take_registers(Live& s, const ServiceRegisters& r)
{
    set_word_register<reg::AX>(s, r.ax);
    set_word_register<reg::BX>(s, r.bx);
    set_word_register<reg::CX>(s, r.cx);
    set_word_register<reg::DX>(s, r.dx);
    set_word_register<reg::SI>(s, r.si);
    set_word_register<reg::DI>(s, r.di);
    set_word_register<reg::BP>(s, r.bp);
    set_segment(3, r.ds);
    set_segment(0, r.es);
}

__attribute__((preserve_most)) void service_not_provided(std::uint8_t service, std::uint8_t function)
{
    char message[64];
    std::snprintf(message, sizeof message, "Service non fourni : INT %02X AH=%02X\n", service, function);
    stop_emulation(message);
}

struct HostService {
    static Flow execute(const Op& op, Live& s)
    {
        const auto service = static_cast<std::uint8_t>(op.imm);
        if (pc_services == nullptr) {
            service_not_provided(service, byte_register<reg::AH>(s));
            return Flow::stop_here;
        }
        ServiceRegisters r = registers_of(s);
        // The video BIOS changes the VGA at this instruction's time: the beam's lines
        // before it are drawn as they were.
        if (service == 0x10 && pc_board != nullptr) {
            clock_to_instruction(op);
            pc_board->vga().advance(pc_board->clock().now());
        }
        const std::uint32_t flags_image = wrap_address(segment_base[2] + static_cast<Word>(word_register<reg::SP>(s) + 4));
        const Word flags = load_guest<Word>(flags_image);
        r.cf = (flags & 1) != 0;
        r.zf = (flags & 0x40) != 0;
        before_outside_writes();
        const ServiceOutcome outcome = host_service(*pc_services, service, r);
        after_outside_writes(service);
        if (outcome == ServiceOutcome::unsupported) {
            service_not_provided(service, r.ah());
            return Flow::stop_here;
        }
        if (outcome == ServiceOutcome::end_program) {
            // As a RET ends the program without -x: IP stays here, the run loop ends it.
            stop_request = 1;
            return Flow::stop_here;
        }
        take_registers(s, r);
        store_guest<Word>(flags_image, static_cast<Word>((flags & ~0x41) | (r.cf ? 1 : 0) | (r.zf ? 0x40 : 0)));
        if (outcome == ServiceOutcome::more) {
            // The same stub instruction again, for the rest of the work.
            transfer_target = op.ip;
            return Flow::leave_to_target;
        }
        if (outcome == ServiceOutcome::wait) {
            // As the BIOS's STI; HLT before its wait loop: the CPU sleeps until an
            // interrupt comes in, then makes the call again.
            cpu.IF = 1;
            cpu_halted = true;
            cpu_waits_for_key = pc_services->awaiting_key;
            transfer_target = op.ip;
            return Flow::leave_to_target;
        }
        return Flow::next;
    }
};

}  // namespace

BlockEnd build_host_service(const x86::X86Instruction& insn, DecodeCursor& c, Op& op)
{
    const unsigned at = insn.prefixes.count;
    op.opcode = 0x0F;
    op.imm = guest_memory[linear_address(c.cs, static_cast<std::uint16_t>(op.ip + at + 2))];
    c.pos = static_cast<std::uint16_t>(op.ip + at + 3);
    op.fn = handler_of<HostService>;
    // The registers and the memory the service changed are seen by the next block.
    return BlockEnd::yes;
}
