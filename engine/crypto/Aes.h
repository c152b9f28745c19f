#pragma once
// AES in CBC mode with PKCS#7 padding; the key length picks AES-128, -192 or -256 (16, 24 or 32
// bytes) and the IV is one 16-byte block.
//
// CBC gives secrecy, not integrity: a changed ciphertext usually fails the padding check, but
// not always, and changes to earlier blocks decrypt to altered text without any error. Data that
// must not be tampered with needs a MAC over the ciphertext as well.

#include <cstddef>

#include "engine/crypto/Bytes.h"
#include "engine/crypto/CryptoResult.h"

namespace engine {

class Aes {
public:
    static constexpr std::size_t kBlockSize = 16;

    [[nodiscard]] static CryptoResult encryptCbc(ByteView key, ByteView iv, ByteView plaintext);
    [[nodiscard]] static CryptoResult decryptCbc(ByteView key, ByteView iv, ByteView ciphertext);
};

}  // namespace engine
