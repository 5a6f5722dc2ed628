#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "host/window/sdl_key_map.h"

namespace {

struct SdlKeyCase {
    SDL_Scancode scancode;
    std::optional<SetOneKey> key;
};

class SdlKeyMapTest : public ::testing::TestWithParam<SdlKeyCase> {};

TEST_P(SdlKeyMapTest, NamesTheSetOneKey)
{
    EXPECT_EQ(set_one_key_for(GetParam().scancode), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SdlKeyMapTest,
    ::testing::Values(
        // The hotkeys and Escape.
        SdlKeyCase{SDL_SCANCODE_ESCAPE, SetOneKey{1, false}},
        SdlKeyCase{SDL_SCANCODE_BACKSPACE, SetOneKey{14, false}},
        SdlKeyCase{SDL_SCANCODE_P, SetOneKey{25, false}},
        SdlKeyCase{SDL_SCANCODE_F2, SetOneKey{60, false}},
        SdlKeyCase{SDL_SCANCODE_F5, SetOneKey{63, false}},
        SdlKeyCase{SDL_SCANCODE_F6, SetOneKey{64, false}},
        SdlKeyCase{SDL_SCANCODE_F12, SetOneKey{88, false}},
        // Letters follow the keyboard rows, not the alphabet.
        SdlKeyCase{SDL_SCANCODE_A, SetOneKey{0x1E, false}},
        SdlKeyCase{SDL_SCANCODE_Z, SetOneKey{0x2C, false}},
        SdlKeyCase{SDL_SCANCODE_0, SetOneKey{0x0B, false}},
        // Extended keys share the number of their XT twin, with the prefix.
        SdlKeyCase{SDL_SCANCODE_LCTRL, SetOneKey{0x1D, false}},
        SdlKeyCase{SDL_SCANCODE_RCTRL, SetOneKey{0x1D, true}},
        SdlKeyCase{SDL_SCANCODE_RETURN, SetOneKey{0x1C, false}},
        SdlKeyCase{SDL_SCANCODE_KP_ENTER, SetOneKey{0x1C, true}},
        SdlKeyCase{SDL_SCANCODE_KP_8, SetOneKey{0x48, false}},
        SdlKeyCase{SDL_SCANCODE_UP, SetOneKey{0x48, true}},
        SdlKeyCase{SDL_SCANCODE_DELETE, SetOneKey{0x53, true}},
        // No PC key.
        SdlKeyCase{SDL_SCANCODE_MUTE, std::nullopt},
        SdlKeyCase{SDL_SCANCODE_UNKNOWN, std::nullopt},
        SdlKeyCase{static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), std::nullopt}));

// A key number above 0x7F would read as a break code, and two keys with one code would be
// indistinguishable to the guest (the US backslash and the ISO hash key are one key).
TEST(SdlKeyMap, CodesAreMakeCodesAndDistinct)
{
    std::map<std::pair<int, bool>, int> users;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const auto key = set_one_key_for(static_cast<SDL_Scancode>(scancode));
        if (!key)
            continue;
        EXPECT_GT(key->code, 0) << scancode;
        EXPECT_LT(key->code, 0x80) << scancode;
        if (scancode == SDL_SCANCODE_NONUSHASH)
            continue;
        const int uses = ++users[std::make_pair(int{key->code}, key->extended)];
        EXPECT_EQ(uses, 1) << "scancode " << scancode << " repeats code " << int{key->code};
    }
    EXPECT_GT(users.size(), 100u);
}

}  // namespace
