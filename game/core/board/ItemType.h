#pragma once
// Ordinary goods tile or prop kind. A prop's number is the length of the chain that made it
// (threeLines for 9 and more).
enum class ItemType : int {
    common = 0,
    bomb = 5,
    horizontal = 6,
    vertical = 7,
    cross = 8,
    threeLines = 9,
};
