// Unicorn's 16-bit x86 for the tests that compare with it: the engine, opened and closed
// with its holder, and the x87 registers in the x87 unit's own bit layout.
#pragma once

#include <unicorn/unicorn.h>

#include <cstring>

#include "cpu/x87/fpu_state.h"

class UnicornEngine {
public:
    UnicornEngine()
    {
        if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK)
            uc_ = nullptr;
    }
    ~UnicornEngine()
    {
        if (uc_ != nullptr)
            uc_close(uc_);
    }
    UnicornEngine(const UnicornEngine&) = delete;
    UnicornEngine& operator=(const UnicornEngine&) = delete;

    uc_engine* get() const { return uc_; }

private:
    uc_engine* uc_ = nullptr;
};

// R0-R7 by physical number, as Unicorn numbers them.
inline Extended unicorn_x87_register(uc_engine* uc, unsigned physical)
{
    unsigned char raw[16] = {};
    uc_reg_read(uc, UC_X86_REG_FP0 + static_cast<int>(physical), raw);
    Extended e{};
    std::memcpy(&e.significand, raw, 8);
    std::memcpy(&e.sign_exponent, raw + 8, 2);
    return e;
}
