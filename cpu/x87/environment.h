// The control instructions and the stack housekeeping: FNINIT, FNCLEX, FLDCW, FNSTCW,
// FNSTSW, FNSTENV, FLDENV, FNSAVE, FRSTOR, FFREE, FINCSTP, FDECSTP, FNOP.
//
// The environment has its 16-bit real-mode layout, 14 bytes:
//   +0 control  +2 status  +4 tags  +6 instruction pointer bits 15-0
//   +8 instruction pointer bits 19-16 in bits 15-12, opcode in bits 10-0
//   +10 operand pointer bits 15-0  +12 operand pointer bits 19-16 in bits 15-12
// FNSAVE stores it followed by ST(0)..ST(7), ten bytes each (94 bytes), then
// initialises the unit.
#pragma once

#include "cpu/x87/forms.h"

constexpr unsigned ENVIRONMENT_SIZE = 14;
constexpr unsigned STATE_SIZE = ENVIRONMENT_SIZE + 8 * 10;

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
void increment_top(X87Context& c);
void decrement_top(X87Context& c);
void no_operation(X87Context& c);
