#include "app/dos_call_report.h"

#include "cpu/x86/pc_interface.h"

void report_refused_dos_calls(std::FILE* out)
{
    if (pc_services == nullptr)
        return;
    for (unsigned ah = 0; ah < pc_services->dos_calls_refused.size(); ++ah)
        if (const std::uint64_t calls = pc_services->dos_calls_refused[ah]; calls != 0)
            std::fprintf(out, "Fonction DOS non fournie : INT 21 AH=%02X, %llu appel(s)\n", ah,
                         static_cast<unsigned long long>(calls));
}
