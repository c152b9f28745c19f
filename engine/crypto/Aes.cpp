/*
 * Runs AES-CBC through OpenSSL's EVP interface, with one routine serving both directions. Argument
 * lengths are checked before any cipher call, so each bad size gets its own message; then init,
 * update and final run in that order on a context that is freed on every return path. Failures
 * come back as a CryptoResult.
 */
#include "engine/crypto/Aes.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <string>

namespace engine {
namespace {

const EVP_CIPHER* cipherFor(std::size_t keySize) {
    switch (keySize) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

CryptoResult run(bool encrypt, ByteView key, ByteView iv, ByteView input) {
    const EVP_CIPHER* cipher = cipherFor(key.size());
    if (!cipher) {
        return CryptoResult::failure("AES key must be 16, 24 or 32 bytes, not " + std::to_string(key.size()));
    }
    if (iv.size() != Aes::kBlockSize) {
        return CryptoResult::failure("AES-CBC IV must be 16 bytes, not " + std::to_string(iv.size()));
    }
    // Empty plaintext is fine, since padding turns it into one full block; for the same reason
    // valid ciphertext is at least 16 bytes long.
    if (!encrypt && (input.empty() || input.size() % Aes::kBlockSize != 0)) {
        return CryptoResult::failure("ciphertext length " + std::to_string(input.size()) +
                                     " is not a positive multiple of 16");
    }
    // EVP counts in int; one block of room for the padding.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - Aes::kBlockSize) {
        return CryptoResult::failure("input too large");
    }

    Context ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        return CryptoResult::failure("cannot set up AES");
    }
    // Padding adds 1 to 16 bytes, so 20 bytes in need 32 out and fit the 36 reserved here.
    Bytes out(input.size() + Aes::kBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
        return CryptoResult::failure("AES failed");
    }
    int last = 0;
    // The final block goes right after what update wrote; written must not be taken as the full
    // length before this call.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        // Only decryption can fail here, and only on the padding: wrong key or IV, or damage.
        return CryptoResult::failure("bad padding: wrong key or damaged ciphertext");
    }
    // Cuts the spare room, and on decryption the stripped padding too.
    out.resize(static_cast<std::size_t>(written + last));
    return CryptoResult::success(std::move(out));
}

}  // namespace

CryptoResult Aes::encryptCbc(ByteView key, ByteView iv, ByteView plaintext) { return run(true, key, iv, plaintext); }

CryptoResult Aes::decryptCbc(ByteView key, ByteView iv, ByteView ciphertext) {
    return run(false, key, iv, ciphertext);
}

}  // namespace engine
