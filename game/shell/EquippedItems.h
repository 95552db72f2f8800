// The outfit a player wears: one item index per category (0 is the category's default item).
#pragma once

struct EquippedItems {
    int shoes = 0;
    int glasses = 0;
    int face = 0;
    int hair = 0;
    int hat = 0;
    int torso = 0;
    int weapon = 0; // the weapon mode, 0 to 4
};
