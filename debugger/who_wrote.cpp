#include "debugger/who_wrote.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/write_log.h"
#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/disasm/listing.h"
#include "debugger/run_commands.h"
#include "debugger/time_travel.h"

namespace {

// "  instruction 5, trame 0 : 00 -> 1F par 1586:0105 A20002    MOV [0200],AL"; the frame
// only on the PC, which has guest time. The instruction as it disassembles now.
std::string write_line(const LoggedWrite& write)
{
    char head[96];
    if (machine_kind == MachineKind::pc)
        std::snprintf(head, sizeof head, "  instruction %llu, trame %llu : %02X -> %02X par ",
                      static_cast<unsigned long long>(write.instruction), static_cast<unsigned long long>(write.frame),
                      static_cast<unsigned>(write.old_value), static_cast<unsigned>(write.new_value));
    else
        std::snprintf(head, sizeof head, "  instruction %llu : %02X -> %02X par ",
                      static_cast<unsigned long long>(write.instruction), static_cast<unsigned>(write.old_value),
                      static_cast<unsigned>(write.new_value));
    return head + list_one(write.by.cs, write.by.ip, false).text.substr(1);
}

std::optional<std::uint32_t> listed_after_replay;
std::string listed_where;

void list_writes(std::uint32_t linear, const std::string& where)
{
    const std::vector<LoggedWrite>& writes = writes_of(linear);
    if (writes.empty()) {
        std::printf("Aucune ecriture de %s depuis qu'elle est suivie\n", where.c_str());
        return;
    }
    std::printf("Dernieres ecritures de %s :\n", where.c_str());
    for (const LoggedWrite& write : writes)
        std::fputs(write_line(write).c_str(), stdout);
}

}  // namespace

bool list_writes_after_replay()
{
    if (!listed_after_replay)
        return false;
    list_writes(*listed_after_replay, listed_where);
    listed_after_replay.reset();
    return true;
}

void who_command()
{
    std::fputs("Adresse a suivre : ", stdout);
    GuestAddress address{};
    if (!read_address_or_report(cpu.DS, address))
        return;
    discard_rest_of_line();
    const std::uint32_t linear = linear_address(address.segment, address.offset);
    const std::string where = linear_with_offset(linear, address.segment);
    if (!follow_byte(linear)) {
        list_writes(linear, where);
        return;
    }
    if (!can_replay() || instruction_count == 0) {
        std::printf("Ecritures de %s suivies a partir de maintenant\n", where.c_str());
        return;
    }
    std::printf("Ecritures de %s suivies depuis le debut : la machine est rejouee\n", where.c_str());
    RunRequest request{RunKind::back};
    request.back_to = instruction_count;
    request.note_writes_of = linear;
    request_run(request);
    listed_after_replay = linear;
    listed_where = where;
}
