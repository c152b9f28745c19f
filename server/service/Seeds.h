#pragma once
// The configuration a fresh database starts with: server/seed/<key>.json, compiled in.

#include <string_view>
#include <vector>

namespace server::service {

struct Seed {
    std::string_view key;
    std::string_view text;
};

const std::vector<Seed>& shippedSeeds();

}  // namespace server::service
