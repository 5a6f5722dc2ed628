/*
 * Prints fixed French texts to standard output: the command-line usage and two lists of debugger
 * commands. The strings keep to ASCII, accents dropped, so they read the same in any terminal
 * encoding. The console list is built on top of the debugger one, so a command added to the
 * debugger list appears in both.
 */
#include "frontend/help_texts.h"

#include <cstdio>
#include <string>

void print_usage(std::string_view program_path)
{
    // A string_view need not end in a zero byte, and %s reads until it finds one, hence this copy.
    const std::string path(program_path);
    std::printf("Syntaxe :\n");
    std::printf(" %s <nom_du_fichier[.COM]> [options]\n", path.c_str());
    std::printf("Options :\n");
    std::printf(" /f[rameskip] XX ou -f[rameskip] XX pour afficher 1 frame/XX\n");
    std::printf(" /j[oy] ou -j[oy] desactive la detection du joystick\n");
    std::printf(" /v[sync] ou -v[sync] active la synchro VBL\n");
    std::printf(" /h[elp] ou -h[elp] ou -? ou /? affiche l'aide\n");
}

void print_debugger_help()
{
    std::printf("q(uit)    : quitte le debugger\n");
    std::printf("n(ext)    : saute l'instruction sans l'executer\n");
    std::printf("j(ump)    : saute a une adresse precise\n");
    std::printf("r(un)     : execute jusqu'a une adresse precise\n");
    std::printf("d(isplay) : affiche le contenu d'une adresse memoire\n");
    std::printf("e(nter)   : modifie une adresse memoire\n");
    std::printf("o         : affiche les messages ON/OFF\n");
    std::printf("h(elp)    : affiche l'aide sur les commandes\n");
    std::printf("t(race)   : execution pas a pas\n");
    std::printf("g(o)      : lance l'emulation\n");
}

void print_console_help()
{
    // Goes first so that the extra console commands follow the shared ones; their descriptions
    // start in the same column.
    print_debugger_help();
    std::printf("x / set   : modifie un registre ou un drapeau\n");
    std::printf("b(reak)   : pose ou enleve un point d'arret\n");
    std::printf("bl        : liste les points d'arret\n");
    std::printf("bc        : efface les points d'arret\n");
    std::printf("w(atch)   : surveille les ecritures en memoire\n");
    std::printf("wl        : liste les surveillances\n");
    std::printf("wc        : efface les surveillances\n");
}
