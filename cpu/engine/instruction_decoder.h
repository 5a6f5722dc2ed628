// One guest instruction at CS:IP decoded into an operation, through the opcode map.
#pragma once

#include "cpu/engine/decoding.h"

// Fills op (handler, operands, ip, next_ip, opcode) from the bytes at c.cs:c.pos and
// leaves the cursor on the next instruction.
BlockEnd decode_instruction(DecodeCursor& c, Op& op);
