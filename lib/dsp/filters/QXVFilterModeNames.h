#pragma once

#include <array>

// The names of the multi-model filter's 59 modes and their grouping in the
// filter-type menu. A menu item's ID is the mode + 1.
namespace QXVFilterModeNames
{
constexpr int numModes = 59;

constexpr std::array<const char*, numModes> names{
    "LP 6",        "LP 12",        "LP 24",       "LP 36",        "LP 48",       "HP 6",
    "HP 12",       "HP 24",        "HP 36",       "HP 48",        "BP 12",       "BP 24",
    "BP 36",       "BP 48",        "Notch 1",     "Notch 2",      "Peak",        "Morph 12",
    "Morph 24",    "Crest",        "Bass Morph",  "Shifty",       "Transfer",    "Scatter",
    "Barber",      "LP Barber",    "Flutter",     "Snarl",        "Howl",        "Series Odd",
    "Series Even", "Vowel Mid 12", "Vowel LP 12", "Vowel Mid 24", "Vowel LP 24", "Vowel Full 24",
    "Vari-Notch",  "Dual BP",      "Comb +",      "Comb -",       "Flange +",    "Flange -",
    "Comb Shift",  "Flange Shift", "LP Comb",     "LP Flange",    "LP Aura",     "HP Comb",
    "HP Flange",   "BP Comb",      "BP Flange",   "Phaser 2 +",   "Phaser 4 +",  "Phaser 6 +",
    "Phaser 8 +",  "Phaser 2 -",   "Phaser 4 -",  "Phaser 6 -",   "Phaser 8 -"};

// One sub-menu: its name, its modes firstMode .. firstMode + numModes - 1 in
// order, and the modes that a separator precedes (-1 for none).
struct Group
{
    const char* name;
    int firstMode;
    int numModes;
    std::array<int, 4> separatorsBefore;
};

constexpr std::array<Group, 6> groups{{
    {"Basic", 0, 17, {5, 10, 14, -1}},
    {"Morphing", 17, 7, {-1, -1, -1, -1}},
    {"Creative", 24, 7, {-1, -1, -1, -1}},
    {"Formant", 31, 7, {36, -1, -1, -1}},
    {"Comb", 38, 13, {42, 44, 47, 49}},
    {"Phaser", 51, 8, {55, -1, -1, -1}},
}};
} // namespace QXVFilterModeNames
