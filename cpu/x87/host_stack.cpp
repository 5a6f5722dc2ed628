#include "cpu/x87/host_stack.h"

#include <cstring>

namespace {

// The FNSAVE and FRSTOR image of the host (the 32-bit layout): control, status and tags
// in the low halves of doublewords, the pointers, then ST(0)..ST(7) of ten bytes.
struct HostImage {
    std::uint32_t control, status, tags, instruction_pointer, opcode_and_segment, operand_pointer, operand_segment;
    std::uint8_t registers[8][10];
};
static_assert(sizeof(HostImage) == 108);

constexpr std::uint16_t STICKY = fsw::ES | fsw::B;

// The guest's ES and B as they were at the load, and the host's own control word.
std::uint16_t kept_sticky = 0;
std::uint16_t host_control = fcw::AFTER_INIT;

// A state that the host would not keep as it is: an unmasked exception flag without ES
// and B (the handlers set them at the next operation, whatever it is), or a register whose
// tag is not the one its value gets (the host's FNSAVE tells the tags from the values;
// such a state comes only from a snapshot file).
bool for_the_handlers(const FpuState& s)
{
    if ((s.status & ~s.control & fsw::EXCEPTIONS) != 0 && (s.status & STICKY) != STICKY)
        return true;
    for (unsigned p = 0; p < 8; ++p) {
        const Tag tag = physical_tag(s, p);
        if (tag != Tag::empty && tag != tag_for(s.registers[p]))
            return true;
    }
    return false;
}

}  // namespace

std::uint16_t x87_guest_status(const FpuState& s, std::uint16_t host_status)
{
    std::uint16_t status = static_cast<std::uint16_t>((host_status & ~STICKY) | kept_sticky);
    if ((status & ~s.control & fsw::EXCEPTIONS) != 0)
        status |= STICKY;
    return status;
}

void x87_load_control_word(FpuState& s, std::uint16_t control)
{
    std::uint16_t host;
    asm volatile("fnstsw %0" : "=m"(host));
    kept_sticky = x87_guest_status(s, host) & STICKY;
    s.control = control;
    kept_sticky = x87_guest_status(s, host) & STICKY;
    const std::uint16_t masked = control | fcw::EXCEPTION_MASKS;
    asm volatile("fldcw %0" : : "m"(masked));
}

bool x87_go_live(const FpuState& s)
{
    if (for_the_handlers(s))
        return false;
    HostImage image{};
    image.control = s.control | fcw::EXCEPTION_MASKS;
    image.status = s.status & ~STICKY;
    image.tags = s.tags;
    const unsigned top = fpu_top(s);
    std::uint8_t full = 0;
    bool unnormals = false;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned p = (top + i) & 7;
        std::memcpy(image.registers[i], &s.registers[p], 10);
        if (physical_tag(s, p) != Tag::empty)
            full = static_cast<std::uint8_t>(full | 1u << i);
        const Extended e = to_extended(s.registers[p]);
        unnormals = unnormals || ((e.sign_exponent & 0x7FFF) != 0 && (e.significand >> 63) == 0);
    }
    x87_unnormals = unnormals;
    kept_sticky = s.status & STICKY;
    asm volatile("fnstcw %0" : "=m"(host_control));
    asm volatile("frstor %0" : : "m"(image));
    x87_full = full;
    x87_live = true;
    ++x87_loads;
    return true;
}

void x87_spill(FpuState& s)
{
    HostImage image;
    asm volatile("fnsave %0\n\tfldcw %1" : "=m"(image) : "m"(host_control));
    const auto status = static_cast<std::uint16_t>(image.status);
    s.status = x87_guest_status(s, status);
    s.tags = static_cast<std::uint16_t>(image.tags);
    const unsigned top = (status & fsw::TOP_MASK) >> fsw::TOP_SHIFT;
    for (unsigned i = 0; i < 8; ++i)
        std::memcpy(&s.registers[(top + i) & 7], image.registers[i], 10);
    x87_live = false;
}
