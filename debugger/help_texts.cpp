/*
 * Prints the French help texts on standard output: the command-line syntax, and the debugger's
 * commands from two tables. The start-up help uses the first table and the console help both, so
 * the table a line is placed in decides where it appears. Nothing here reads options or runs
 * commands, so these texts have to be kept in step by hand with the code that does.
 */
#include "debugger/help_texts.h"

#include <cstdio>
#include <string>

void print_usage(std::string_view program_path)
{
    // A string_view need not end in a null character, which "%s" relies on, so the path is copied
    // into a string first.
    const std::string path(program_path);
    std::printf("Syntaxe :\n");
    // The path is passed as an argument and not as part of the format, so a percent sign in it
    // prints as it is.
    std::printf(" %s <nom_du_fichier[.COM]> [options]\n", path.c_str());
    std::printf("Options :\n");
    std::printf(" /f[rameskip] XX ou -f[rameskip] XX pour afficher 1 frame/XX\n");
    std::printf(" /j[oy] ou -j[oy] desactive la detection du joystick\n");
    std::printf(" /v[sync] ou -v[sync] active la synchro VBL\n");
    std::printf(" /h[elp] ou -h[elp] ou -? ou /? affiche l'aide\n");
    std::printf(" /x ou -x (/extended) execute sur un PC complet : Pentium, x87, DOS\n");
    std::printf(" /c[ycles] N ou -c[ycles] N execute N instructions par milliseconde\n");
    std::printf(" /b[atch] K ou -b[atch] K execute K instructions sans console, puis capture et sauve\n");
}

namespace {

// The commands the debugger has always had, in the order of the start-up help.
constexpr const char* debugger_help_lines[] = {
    "q(uit)    : quitte le debugger\n",
    "n(ext)    : saute l'instruction sans l'executer\n",
    "j(ump)    : saute a une adresse precise\n",
    "r(un)     : execute jusqu'a une adresse precise\n",
    "d(isplay) : affiche le contenu d'une adresse memoire\n",
    "e(nter)   : modifie une adresse memoire\n",
    "o         : affiche les messages ON/OFF\n",
    "h(elp)    : affiche l'aide sur les commandes\n",
    "t(race)   : execution pas a pas\n",
    "g(o)      : lance l'emulation\n",
};

// Shown by "h" only, after the ten: the start-up help stays as it was.
constexpr const char* added_command_lines[] = {
    "x / set   : modifie un registre ou un drapeau\n",
    "b(reak)   : pose ou enleve un point d'arret\n",
    "bl        : liste les points d'arret\n",
    "bc        : efface les points d'arret\n",
    "w(atch)   : surveille les ecritures en memoire\n",
    "wl        : liste les surveillances\n",
    "wc        : efface les surveillances\n",
    "p(roceed) : execute l'instruction, un appel ou une boucle en entier\n",
    "c(ount)   : execute un nombre precis d'instructions\n",
    "l(ast)    : affiche les dernieres instructions executees\n",
    "u         : desassemble dix instructions (avec -x)\n",
    "wr        : surveille les lectures en memoire (avec -x)\n",
    "bi        : arrete avant une interruption INT n\n",
    "bp        : arrete sur un port d'entree ou de sortie\n",
    "br        : arrete sur une condition sur un registre\n",
    "bq        : arrete a l'entree d'un IRQ (avec -x)\n",
    "qui / who : liste les dernieres ecritures d'un octet\n",
    "px        : decrit un pixel de l'image et ses ecritures\n",
    "f(rame)   : execute jusqu'a la trame suivante (avec -x)\n",
    "tf        : ecrit une trace des instructions dans un fichier\n",
    "tfb       : ecrit la trace des instructions passees (avec -x)\n",
    "tb        : revient une instruction en arriere (avec -x)\n",
    "cb        : revient un nombre precis d'instructions en arriere (avec -x)\n",
    "gb        : revient au dernier arret (avec -x)\n",
    "fb        : revient au debut de la trame precedente (avec -x)\n",
};

// N is deduced from the array, so a table can grow without a count or an end marker. fputs adds no
// line break and each entry must bring its own "\n"; it also prints a percent sign literally.
template <std::size_t N>
void print_lines(const char* const (&lines)[N])
{
    for (const char* line : lines)
        std::fputs(line, stdout);
}

}  // namespace

void print_debugger_help() { print_lines(debugger_help_lines); }

// The shared lines come first, so a line added to the first table changes this help and the
// start-up help alike, while one added to the second shows up here alone.
void print_console_help()
{
    print_lines(debugger_help_lines);
    print_lines(added_command_lines);
}
