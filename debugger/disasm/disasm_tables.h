// The disassembler's constant text: one template per opcode byte, the register and memory
// operand names, and the operation names of the group opcodes.
#pragma once

// Indexed by the opcode byte. A template holds at most one placeholder, which says which
// operand bytes follow and how they print; "debug.txt" names the opcodes with these same
// texts, placeholders included.
extern const char* const opcode_templates[256];

// Indexed by a 3-bit register field.
extern const char* const byte_register_names[8];
extern const char* const word_register_names[8];
extern const char* const segment_register_names[8];

// The memory operand for ModRM mod 0, 1 and 2, indexed by mod and rm. In an entry, "b"
// marks an 8-bit displacement and "w" a 16-bit displacement or direct address.
extern const char* const modrm_operand_names[3][8];

// The operation of a group opcode, indexed by group and the ModRM reg field: group 0 for
// "~1" and "-1", 1 for "~2", 2 for "~3", 3 for "~4", 4 for "~5". In groups 2 to 4, "&" marks
// the operand and "b" the immediate.
extern const char* const group_mnemonics[5][8];
