#pragma once
// The body cipher of every game-server exchange: AES-CBC with PKCS#7 padding, then standard
// Base64 on one line. The key string's bytes are the AES key, so its length (16, 24 or 32)
// picks AES-128, -192 or -256; the IV is a 16-character string the caller owns.
//
// An Envelope is an immutable value, safe to share between threads. Each thread keeps cipher
// contexts for its last few keys with the key already expanded, so a call costs one IV reset,
// not a key set-up, even when the caller makes a fresh Envelope for each request.
// Decoding is strict and bounded: garbage of any kind comes back as a WireError, never as an
// exception or an out-of-bounds read.
//
// CBC gives secrecy only. Integrity and authorisation are the session's business, not this one's.

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/Result.h"

namespace protocol {

class Envelope {
public:
    static constexpr std::size_t kIvSize = 16;
    // Bodies are JSON records of a few kilobytes; a limit far above that stops one request from
    // pinning memory in every worker.
    static constexpr std::size_t kDefaultMaxText = 8u << 20;

    // BadKey or BadIv when the lengths are wrong.
    static Result<Envelope> make(std::string_view key, std::string_view iv, std::size_t maxText = kDefaultMaxText);

    // Plain text -> Base64 of the cipher text. Fails only above the size limit.
    Result<std::string> seal(std::string_view plain) const;
    // Base64 of the cipher text -> plain text.
    Result<std::string> open(std::string_view base64) const;

    // The value of "?en=": the sealed "key={0}&app_ver={1}&app_id={2}", URL-escaped.
    Result<std::string> sealQuery(std::string_view configKey, std::string_view appVer, std::string_view appId) const;
    struct Query {
        std::string key;
        std::string appVer;  // a version code ("123") or, from older clients, a dotted version
        std::string appId;
    };
    // The server side of sealQuery. Takes the value escaped or already unescaped (Base64 holds
    // no "%", and "+" is never read as a space).
    Result<Query> openQuery(std::string_view value) const;

    std::size_t keySize() const { return key_.size(); }
    std::string_view iv() const { return iv_; }
    std::size_t maxText() const { return maxText_; }

private:
    Envelope(std::string_view key, std::string_view iv, std::size_t maxText);

    std::string key_;
    std::string iv_;
    std::size_t maxText_;
};

// Base64, standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: only the one canonical text of a byte string is accepted (no whitespace, no missing
// or stray padding, no set bits after the last byte).
Result<std::string> base64Decode(std::string_view text);

// Every byte outside A-Z a-z 0-9 "-_.~" becomes %XX (upper-case hex).
std::string urlEscape(std::string_view text);
// %XX becomes its byte; "+" stays "+" (Base64 values must survive). BadEscape on a broken "%".
Result<std::string> urlUnescape(std::string_view text);

}  // namespace protocol
