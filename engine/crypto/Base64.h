#pragma once
// Standard base64 (RFC 4648 section 4: "+/" alphabet, "=" padding). Decoding is strict: no
// whitespace, no missing or misplaced padding, no stray bits in the last group. Accepting only
// the one canonical text per byte string keeps signed or compared payloads unambiguous.

#include <string>
#include <string_view>

#include "engine/crypto/Bytes.h"
#include "engine/crypto/CryptoResult.h"

namespace engine {

class Base64 {
public:
    [[nodiscard]] static std::string encode(ByteView data);
    [[nodiscard]] static std::string encode(std::string_view data) { return encode(asBytes(data)); }
    [[nodiscard]] static CryptoResult decode(std::string_view text);
};

}  // namespace engine
