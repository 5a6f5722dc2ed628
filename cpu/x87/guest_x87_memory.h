// The guest's 1 MB as the x87 unit sees it: every store goes through write_byte, so the
// display copy and the decoded-code and watch checks hold for x87 stores too; watches on
// reads and the byte map hear of its loads.
#pragma once

#include "cpu/engine/memory.h"
#include "cpu/engine/vga_window.h"
#include "cpu/x87/x87_memory.h"

class GuestX87Memory final : public X87Memory {
public:
    GuestX87Memory() { direct_reads = &unheard_loads_memory; }
    // The bytes watched for reads and the byte map hear of x87 loads; the planar VGA
    // window is read as guest memory, as the x87 always has.
    std::uint8_t read8(std::uint32_t linear) override { return load_heard<Byte>(linear); }
    void write8(std::uint32_t linear, std::uint8_t value) override { write_byte(linear, value); }
};
