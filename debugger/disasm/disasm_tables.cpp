/*
 * Supplies the fixed strings from which the text of a decoded instruction is put together. The
 * opcode byte picks a template, and instruction_text.cpp cuts it at its placeholder and sets the
 * operand there. When a ModRM byte follows, its fields index the smaller tables: reg picks a
 * register or a group operation, mod and rm pick a memory pattern. Position is the only key, so an
 * entry added or dropped shifts the meaning of those after it. Placeholder letters are lower case,
 * mnemonics and registers upper case, so a search for one character finds the right spot.
 */
#include "debugger/disasm/disasm_tables.h"

// clang-format off
const char* const opcode_templates[256] = {
    /* 00 */ "ADD p",   "ADD m",   "ADD b",   "ADD w",    "ADD AL,@",  "ADD AX,#",  "PUSH ES", "POP ES",
    /* 08 */ "OR p",    "OR m",    "OR b",    "OR w",     "OR AL,@",   "OR AX,#",   "PUSH CS", "DB 0F",
    /* 10 */ "ADC p",   "ADC m",   "ADC b",   "ADC w",    "ADC AL,@",  "ADC AX,#",  "PUSH SS", "POP SS",
    /* 18 */ "SBB p",   "SBB m",   "SBB b",   "SBB w",    "SBB AL,@",  "SBB AX,#",  "PUSH DS", "POP DS",
    /* 20 */ "AND p",   "AND m",   "AND b",   "AND w",    "AND AL,@",  "AND AX,#",  "SEG=ES",  "DAA",
    /* 28 */ "SUB p",   "SUB m",   "SUB b",   "SUB w",    "SUB AL,@",  "SUB AX,#",  "SEG=CS",  "DAS",
    /* 30 */ "XOR p",   "XOR m",   "XOR b",   "XOR w",    "XOR AL,@",  "XOR AX,#",  "SEG=SS",  "AAA",
    /* 38 */ "CMP p",   "CMP m",   "CMP b",   "CMP w",    "CMP AL,@",  "CMP AX,#",  "SEG=DS",  "AAS",
    /* 40 */ "INC AX",  "INC CX",  "INC DX",  "INC BX",   "INC SP",    "INC BP",    "INC SI",  "INC DI",
    /* 48 */ "DEC AX",  "DEC CX",  "DEC DX",  "DEC BX",   "DEC SP",    "DEC BP",    "DEC SI",  "DEC DI",
    /* 50 */ "PUSH AX", "PUSH CX", "PUSH DX", "PUSH BX",  "PUSH SP",   "PUSH BP",   "PUSH SI", "PUSH DI",
    /* 58 */ "POP AX",  "POP CX",  "POP DX",  "POP BX",   "POP SP",    "POP BP",    "POP SI",  "POP DI",
    /* 60 */ "PUSHA",   "POPA",    "BOUND ?", "ARPL ?",   "SEG=FS",    "SEG=GS",    "DB 66",   "DB 67",
    /* 68 */ "PUSH #",  "IMUL ?",  "PUSH @",  "IMUL ?",   "INSB",      "INSW",      "OUTSB",   "OUTSW",
    /* 70 */ "JO *",    "JNO *",   "JB *",    "JNB *",    "JZ *",      "JNZ *",     "JBE *",   "JNBE *",
    /* 78 */ "JS *",    "JNS *",   "JP *",    "JNP *",    "JL *",      "JNL *",     "JLE *",   "JNLE *",
    /* 80 */ "~1",      "~1",      "??",      "-1",       "TEST b",    "TEST w",    "XCHG b",  "XCHG w",
    /* 88 */ "MOV p",   "MOV m",   "MOV b",   "MOV w",    "MOV g",     "LEA ??",    "MOV s",   "POP ??",
    /* 90 */ "NOP",     "XCHG CX", "XCHG DX", "XCHG BX",  "XCHG SP",   "XCHG BP",   "XCHG SI", "XCHG DI",
    /* 98 */ "CBW",     "CWD",     "CALL ?",  "WAIT",     "PUSHF ?",   "POPF ?",    "SAHF",    "LAHF",
    /* A0 */ "MOV AL?", "MOV AX?", "MOV,AL?", "MOV,AX?",  "MOVSB",     "MOVSW",     "CMPSB",   "CMPSW",
    /* A8 */ "TEST AL,@", "TEST AX,#", "STOSB", "STOSW",  "LODSB",     "LODSW",     "SCASB",   "SCASW",
    /* B0 */ "MOV AL,@", "MOV CL,@", "MOV DL,@", "MOV BL,@", "MOV AH,@", "MOV CH,@",  "MOV DH,@", "MOV BH,@",
    /* B8 */ "MOV AX,#", "MOV CX,#", "MOV DX,#", "MOV BX,#", "MOV SP,#", "MOV BP,#",  "MOV SI,#", "MOV DI,#",
    /* C0 */ "~2",      "~2",      "RET #",   "RET",      "LES ?",     "LDS ?",     "MOV ?",   "MOV ?",
    /* C8 */ "ENTER ?", "LEAVE",   "RET #",   "RET",      "INT 03",    "INT @",     "INTO",    "IRET",
    /* D0 */ "~2",      "~2",      "~2",      "~2",       "AAM",       "AAD",       "??",      "XLAT",
    /* D8 */ "ESC",     "ESC",     "ESC",     "ESC",      "ESC",       "ESC",       "ESC",     "ESC",
    /* E0 */ "LOOPNE",  "LOOPE",   "LOOP",    "JCXZ",     "IN AL,@",   "IN AX,@",   "OUT @,AL", "OUT @,AX",
    /* E8 */ "CALL +",  "JMP ?",   "JMP ?",   "JMP ?",    "IN AL,DX",  "IN AX,DX",  "OUT DX,AL", "OUT DX,AX",
    /* F0 */ "LOCK",    "??",      "REPNE",   "REP/REPE", "HLT",       "CMC",       "~3",      "~3",
    /* F8 */ "CLC",     "STC",     "CLI",     "STI",      "CLD",       "STD",       "~4",      "~5",
};

// The order is that of the machine encoding, not the alphabet. Numbers 4 to 7 are the high halves
// of the first four registers, so 4 is AH here but SP in the word table; which table applies
// depends on the operand width, never on the number.
const char* const byte_register_names[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
// The same order appears in the one-byte opcodes above: 43 has 3 in its low three bits and is "INC
// BX".
const char* const word_register_names[8] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
// Only four segment registers exist; the other four encodings name nothing.
const char* const segment_register_names[8] = {"ES", "CS", "SS", "DS", "??", "??", "??", "??"};

// There is no row for mod 3, which means a register, so a caller has to rule that out before
// indexing. An entry holds one mark at most, and the entries without one take no displacement.
// Because mod 0 with rm 6 is taken by the direct address, [BP] alone has to be encoded as mod 1
// with displacement 0 and prints as "[BP+00]".
const char* const modrm_operand_names[3][8] = {
    // mod 0: rm 6 is the direct address, printed bare without brackets.
    {"[BX+SI]",   "[BX+DI]",   "[BP+SI]",   "[BP+DI]",   "[SI]",   "[DI]",   "w",      "[BX]"},
    {"[BX+SI+b]", "[BX+DI+b]", "[BP+SI+b]", "[BP+DI+b]", "[SI+b]", "[DI+b]", "[BP+b]", "[BX+b]"},
    {"[BX+SI+w]", "[BX+DI+w]", "[BP+SI+w]", "[BP+DI+w]", "[SI+w]", "[DI+w]", "[BP+w]", "[BX+w]"},
};

const char* const group_mnemonics[5][8] = {
    /* ~1 -1 */ {"ADD",      "OR",    "ADC",    "SBB",    "AND",   "SUB",    "XOR",   "CMP"},
    /* ~2    */ {"ROL",      "ROR",   "RCL",    "RCR",    "SHL",   "SHR",    "??",    "SAR"},
    /* ~3    */ {"TEST &,b", "??",    "NOT &",  "NEG &",  "MUL &", "IMUL &", "DIV &", "IDIV &"},
    /* ~4    */ {"INC &",    "DEC &", "??",     "??",     "??",    "??",     "??",    "??"},
    /* ~5    */ {"INC &",    "DEC &", "CALL &", "??",     "JMP &", "??",     "PUSH &", "??"},
};
// clang-format on
