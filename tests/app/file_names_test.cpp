// The dot rules of the default extension and of the ".bmp"/".zmb" names look at the
// last path component only.
#include <gtest/gtest.h>

#include "app/file_names.h"

namespace {

// Feeds names to the two extension functions and compares the resulting strings. The default
// extension is added only when the last component has no dot, while with_extension cuts that
// component at its first dot, not its last, before adding the new ending.
struct NameCase {
    const char* name;
    const char* with_com;
    const char* with_bmp;
};

// In ".." the first dot is also the first character, so the cut leaves nothing before .bmp.
const NameCase name_cases[] = {
    {"intro.com", "intro.com", "intro.bmp"},
    {"intro", "intro.com", "intro.bmp"},
    {"demo.bin", "demo.bin", "demo.bmp"},
    {"intro.old.com", "intro.old.com", "intro.bmp"},
    {"./intro.com", "./intro.com", "./intro.bmp"},
    {"../demos/intro.com", "../demos/intro.com", "../demos/intro.bmp"},
    {"demo.old/intro.com", "demo.old/intro.com", "demo.old/intro.bmp"},
    {"demo.old/intro", "demo.old/intro.com", "demo.old/intro.bmp"},
    {"..", "..", ".bmp"},
    {"", ".com", ".bmp"},
};

TEST(FileNames, DotRulesLookAtTheLastComponent)
{
    for (const NameCase& c : name_cases) {
        EXPECT_EQ(with_default_extension(c.name), c.with_com) << c.name;
        EXPECT_EQ(with_extension(c.name, ".bmp"), c.with_bmp) << c.name;
    }
}

TEST(FileNames, SnapshotNameUsesTheSameCut)
{
    EXPECT_EQ(with_extension("INTRO.COM", ".zmb"), "INTRO.zmb");
}

}  // namespace
