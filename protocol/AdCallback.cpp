/*
 * Builds and signs the query text of an ad callback. signedQuery turns the callback into a sorted
 * member map, encodes it as the canonical query, signs that exact text and appends the signature
 * last. A verifier can rebuild the text with canonicalQuery from decoded members, call sign, and
 * compare through sameSignature.
 */
#include "protocol/AdCallback.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace protocol::adcallback {

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127. A space (0x20) becomes
    // %20, and byte 0xE5 becomes %E5.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string canonicalQuery(const std::map<std::string, std::string, std::less<>>& members) {
    std::string out;
    // The map iterates in name order, which supplies the sorting the signature relies on.
    for (const auto& [name, value] : members) {
        if (name == kSig) continue;
        if (!out.empty()) out.push_back('&');
        out += percentEncode(name);
        out.push_back('=');
        out += percentEncode(value);
    }
    return out;
}

std::string sign(std::string_view key, std::string_view text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &len);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    // SHA-256 yields 32 bytes, so the result has 64 characters.
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(kHex[mac[i] >> 4]);
        out.push_back(kHex[mac[i] & 15]);
    }
    return out;
}

std::map<std::string, std::string, std::less<>> membersOf(const Callback& c, std::string_view keyId) {
    // Numbers become decimal text here, so any change in their formatting changes the signature.
    return {{std::string(kImpId), c.impId},
            {std::string(kUserId), std::to_string(c.userId)},
            {std::string(kPlacement), c.placement},
            {std::string(kRevenue), c.revenue.toString()},
            {std::string(kTime), std::to_string(c.time)},
            {std::string(kKeyId), std::string(keyId)},
            {std::string(kIsTest), c.isTest ? "1" : "0"}};
}

std::string signedQuery(const Callback& c, std::string_view keyId, std::string_view key) {
    std::string canonical = canonicalQuery(membersOf(c, keyId));
    return canonical + "&" + std::string(kSig) + "=" + sign(key, canonical);
}

bool sameSignature(std::string_view a, std::string_view b) {
    // The length test must come first, because the comparison reads a.size() bytes from both
    // texts.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace protocol::adcallback
