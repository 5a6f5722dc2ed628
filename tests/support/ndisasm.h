// Running ndisasm (from the nasm package) on a file of 16-bit code, for comparisons with
// the project's decoders.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/find_program.h"

// The x87's register aliases that ndisasm lists as bytes (of them it knows FFREEP alone).
inline bool x87_alias_ndisasm_lacks(const char* mnemonic)
{
    for (const char* name : {"FSTP1", "FCOM2", "FCOMP3", "FXCH4", "FCOMP5", "FXCH7", "FSTP8", "FSTP9"})
        if (std::strcmp(mnemonic, name) == 0)
            return true;
    return false;
}

struct NdisasmLine {
    unsigned length = 0;
    std::string text;  // as ndisasm prints it, lower case
};

// What ndisasm lists, by offset. command is the whole command line, file included. An
// instruction longer than eight bytes continues on a line of its own, "         -9A".
inline std::map<unsigned, NdisasmLine> ndisasm_lines(const std::string& command)
{
    std::map<unsigned, NdisasmLine> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char line[512];
    NdisasmLine* last = nullptr;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char more[64];
        if (last != nullptr && line[0] == ' ' && std::sscanf(line, " -%63s", more) == 1) {
            last->length += static_cast<unsigned>(std::strlen(more) / 2);
            continue;
        }
        unsigned offset = 0;
        char hex[64];
        int text_at = 0;
        if (std::sscanf(line, "%x %63s %n", &offset, hex, &text_at) < 2)
            continue;
        std::string text = line + text_at;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        last = &(lines[offset] = {static_cast<unsigned>(std::strlen(hex) / 2), text});
    }
    ::pclose(pipe);
    return lines;
}
