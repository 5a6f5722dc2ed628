#include "app/dos_call_report.h"

#include "cpu/x86/pc_interface.h"

void report_refused_dos_calls(std::FILE* out)
{
    if (pc_services == nullptr)
        return;
    if (const std::string& printed = pc_services->console.printed; !printed.empty()) {
        std::fputs("Texte affiche par le programme :\n", out);
        // The host's terminal gets no control character of the guest's but line ends and
        // tabs: an escape sequence or a bell would act on it.
        for (const char c : printed) {
            const auto byte = static_cast<unsigned char>(c);
            const bool control = (byte < 0x20 && c != '\r' && c != '\n' && c != '\t') || (byte >= 0x7F && byte < 0xA0);
            std::fputc(control ? '.' : c, out);
        }
        if (printed.back() != '\n')
            std::fputc('\n', out);
    }
    for (unsigned ah = 0; ah < pc_services->dos_calls_refused.size(); ++ah)
        if (const std::uint64_t calls = pc_services->dos_calls_refused[ah]; calls != 0)
            std::fprintf(out, "Fonction DOS non fournie : INT 21 AH=%02X, %llu appel(s)\n", ah,
                         static_cast<unsigned long long>(calls));
}
