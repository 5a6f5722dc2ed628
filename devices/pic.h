// The master 8259 programmable interrupt controller, ports 0x20/0x21. Requests are edge
// triggered and latched in IRR; IRQ0 has the highest priority and priorities do not
// rotate. Only the master exists: ICW3 is accepted but there is no slave behind IRQ2.
#pragma once

#include <cstdint>
#include <optional>

#include "devices/device_state.h"

class Pic {
public:
    // As the BIOS leaves it: vectors 0x08-0x0F, IRQ0, 1, 2 and 6 unmasked (IMR 0xB8).
    Pic() = default;

    // Port 0x20: ICW1 (bit 4 set), OCW2 (EOI commands) or OCW3 (read IRR/ISR select);
    // port 0x21: ICW2-ICW4 while an initialisation runs, otherwise the mask (OCW1).
    void write(std::uint16_t port, std::uint8_t value);

    // Port 0x20: IRR or ISR as OCW3 chose (IRR at first); port 0x21: the mask.
    std::uint8_t read(std::uint16_t port) const;

    // A rising edge on the line of irq (0-7).
    void raise(int irq);

    // The vector of the highest-priority requested, unmasked IRQ that no IRQ in service
    // blocks (an IRQ in service blocks itself and everything of lower priority).
    std::optional<std::uint8_t> pending_interrupt() const;

    // The CPU takes the pending interrupt: its request moves into service (unless ICW4
    // chose automatic EOI). Returns its vector; nothing when none is pending.
    std::optional<std::uint8_t> acknowledge();

    // The vector of IRQ 0 (ICW2); IRQ n comes in at vector_base() + n.
    std::uint8_t vector_base() const { return vector_base_; }
    std::uint8_t irr() const { return irr_; }
    std::uint8_t isr() const { return isr_; }
    std::uint8_t imr() const { return imr_; }

    // The snapshot's bytes of the device (device_state.cpp); load gives false, changing
    // nothing, when they are not a state this program wrote.
    void save(StateWriter& out) const;
    bool load(StateReader& in, std::int64_t shift);

private:
    std::optional<int> pending_irq() const;

    std::uint8_t irr_ = 0;
    std::uint8_t isr_ = 0;
    std::uint8_t imr_ = 0xB8;
    std::uint8_t vector_base_ = 0x08;
    bool read_isr_ = false;
    bool auto_eoi_ = false;
    // The initialisation words still expected on port 0x21 after ICW1: 2, 3, 4; 0 none.
    int next_icw_ = 0;
    bool expect_icw3_ = false;
    bool expect_icw4_ = false;
};
