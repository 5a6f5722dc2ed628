/*
 * Keeps three bytes in which bit n stands for IRQ n: requests, interrupts in service and the mask.
 * raise() latches a request, pending_irq() decides whether one may pass, acknowledge() moves it
 * into service, and the guest's end-of-interrupt write clears it there. Until that write, the
 * interrupt in service holds back its own line and the lower priorities.
 */
#include "devices/pic.h"

namespace {

constexpr std::uint16_t PIC_COMMAND_PORT = 0x20;
constexpr std::uint16_t PIC_DATA_PORT = 0x21;

// The lowest set bit: the highest priority, with IRQ0 first.
std::optional<int> first_bit(std::uint8_t bits)
{
    for (int n = 0; n < 8; ++n)
        if (bits & (1 << n))
            return n;
    return std::nullopt;
}

}  // namespace

void Pic::write(std::uint16_t port, std::uint8_t value)
{
    if (port == PIC_COMMAND_PORT) {
        if (value & 0x10) {
            // ICW1: a fresh start; bit 1 says single (no ICW3), bit 0 that ICW4 follows.
            imr_ = 0;
            isr_ = 0;
            read_isr_ = false;
            auto_eoi_ = false;
            expect_icw3_ = (value & 0x02) == 0;
            expect_icw4_ = (value & 0x01) != 0;
            // The next writes to port 0x21 are now initialisation words, not masks. After 0x11 the
            // order is 2, 3, 4; after 0x13 it is 2, 4.
            next_icw_ = 2;
        } else if (value & 0x08) {
            // OCW3: bit 1 enables the read select of bit 0 (1 ISR, 0 IRR).
            if (value & 0x02)
                read_isr_ = (value & 0x01) != 0;
        } else {
            // OCW2: 0x20 ends the highest-priority interrupt in service, 0x60 + n ends
            // IRQ n; the rotation commands are taken as plain end-of-interrupts.
            const int command = value >> 5;
            // The top three bits are the command: 0x20 gives 1, and 0x63 gives 3 with IRQ3 in its
            // low bits. Even commands change nothing, nor does a plain end with nothing in
            // service.
            if (command == 1 || command == 5) {
                if (const std::optional<int> irq = first_bit(isr_))
                    isr_ &= static_cast<std::uint8_t>(~(1 << *irq));
            } else if (command == 3 || command == 7) {
                isr_ &= static_cast<std::uint8_t>(~(1 << (value & 7)));
            }
        }
        return;
    }
    if (port != PIC_DATA_PORT)
        return;
    switch (next_icw_) {
    case 2:
        // The low three bits are dropped because the IRQ number fills them: 0x0B becomes 0x08, and
        // IRQ1 arrives at 0x09.
        vector_base_ = value & 0xF8;
        next_icw_ = expect_icw3_ ? 3 : expect_icw4_ ? 4 : 0;
        return;
    case 3:
        next_icw_ = expect_icw4_ ? 4 : 0;
        return;
    case 4:
        auto_eoi_ = (value & 0x02) != 0;
        next_icw_ = 0;
        return;
    default:
        imr_ = value;
        return;
    }
}

std::uint8_t Pic::read(std::uint16_t port) const
{
    if (port == PIC_COMMAND_PORT)
        return read_isr_ ? isr_ : irr_;
    if (port == PIC_DATA_PORT)
        return imr_;
    return 0xFF;
}

void Pic::raise(int irq)
{
    // A second edge before the acknowledgement finds the bit already set, so both give one
    // interrupt.
    if (irq >= 0 && irq < 8)
        irr_ |= static_cast<std::uint8_t>(1 << irq);
}

std::optional<int> Pic::pending_irq() const
{
    const std::optional<int> request = first_bit(static_cast<std::uint8_t>(irr_ & ~imr_));
    const std::optional<int> in_service = first_bit(isr_);
    // A lower number is a higher priority. With IRQ1 in service (1 <= 0 fails) a request from IRQ0
    // still passes; with IRQ0 in service, IRQ1 waits, and so does another IRQ0.
    if (!request || (in_service && *in_service <= *request))
        return std::nullopt;
    return request;
}

std::optional<std::uint8_t> Pic::pending_interrupt() const
{
    const std::optional<int> irq = pending_irq();
    if (!irq)
        return std::nullopt;
    return static_cast<std::uint8_t>(vector_base_ + *irq);
}

std::optional<std::uint8_t> Pic::acknowledge()
{
    // The choice is made afresh, so a request or mask change since pending_interrupt() can alter
    // which vector is returned.
    const std::optional<int> irq = pending_irq();
    if (!irq)
        return std::nullopt;
    const auto bit = static_cast<std::uint8_t>(1 << *irq);
    irr_ &= static_cast<std::uint8_t>(~bit);
    // With automatic end-of-interrupt nothing enters service, so this interrupt blocks no later
    // one.
    if (!auto_eoi_)
        isr_ |= bit;
    return static_cast<std::uint8_t>(vector_base_ + *irq);
}
