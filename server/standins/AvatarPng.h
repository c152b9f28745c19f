#pragma once
// Avatar pictures made by code: a symmetric 5x5 pattern in a colour taken from the seed, as a
// small RGB PNG (stored, uncompressed deflate blocks: no image library needed on the server).

#include <string>
#include <string_view>

namespace server::standins {

std::string avatarPng(std::string_view seed, int size = 64);

}  // namespace server::standins
