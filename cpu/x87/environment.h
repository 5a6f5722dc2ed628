// The control instructions and the stack housekeeping: FNINIT, FNCLEX, FLDCW, FNSTCW,
// FNSTSW, FNSTENV, FLDENV, FNSAVE, FRSTOR, FFREE, FFREEP, FINCSTP, FDECSTP, FNOP.
//
// The environment has the real-mode layouts. With a 16-bit operand size, 14 bytes:
//   +0 control  +2 status  +4 tags  +6 instruction pointer bits 15-0
//   +8 instruction pointer bits 19-16 in bits 15-12, opcode in bits 10-0
//   +10 operand pointer bits 15-0  +12 operand pointer bits 19-16 in bits 15-12
// With a 32-bit operand size (the 66 prefix), 28 bytes, the same fields a doubleword
// each: +0 control, +4 status, +8 tags, +12 instruction pointer bits 15-0, +16
// instruction pointer bits 31-16 in bits 27-12 and the opcode in bits 10-0, +20 operand
// pointer bits 15-0, +24 operand pointer bits 31-16 in bits 27-12. The upper halves of
// the five 16-bit fields are reserved and stored as FFFF.
// FNSAVE stores it followed by ST(0)..ST(7), ten bytes each (94 or 108 bytes), then
// initialises the unit.
#pragma once

#include "cpu/x87/forms.h"

constexpr unsigned ENVIRONMENT_SIZE = 14;
constexpr unsigned STATE_SIZE = ENVIRONMENT_SIZE + 8 * 10;
constexpr unsigned ENVIRONMENT_SIZE_32 = 28;
constexpr unsigned STATE_SIZE_32 = ENVIRONMENT_SIZE_32 + 8 * 10;

void initialise(X87Context& c);
void clear_exceptions(X87Context& c);
void load_control_word(X87Context& c);
void store_control_word(X87Context& c);
void store_status_word(X87Context& c);
void store_status_word_ax(X87Context& c);
void store_environment(X87Context& c);
void load_environment(X87Context& c);
void save_state(X87Context& c);
void restore_state(X87Context& c);
void free_register(X87Context& c);
void free_register_and_pop(X87Context& c);
void increment_top(X87Context& c);
void decrement_top(X87Context& c);
void no_operation(X87Context& c);
