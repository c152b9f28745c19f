#pragma once

#include <string>

#include "engine/crypto/Bytes.h"

namespace engine {

// Decoding and decryption fail on bad input as a matter of course, so failure is a value the
// caller has to look at rather than an exception or an empty buffer that looks like success.
struct [[nodiscard]] CryptoResult {
    bool ok = false;
    Bytes data;         // empty unless ok
    std::string error;  // why it failed; empty if ok

    explicit operator bool() const { return ok; }

    static CryptoResult success(Bytes bytes) { return {true, std::move(bytes), {}}; }
    static CryptoResult failure(std::string why) { return {false, {}, std::move(why)}; }
};

}  // namespace engine
