/*
 * Turns text into AES-CBC cipher text in Base64 and back, and builds and splits the sealed query
 * value on top of that. seal enciphers into a per-thread scratch buffer and then encodes; open
 * checks size and shape, decodes, and deciphers inside its result string. Both get their cipher
 * context from contextFor, which keeps a small per-thread cache and resets the IV before handing a
 * context out, so a context must be finished with before the same thread asks for it again.
 * sealQuery and openQuery wrap seal and open with URL escaping. Failures travel back as WireError
 * values.
 */
#include "protocol/Envelope.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <climits>
#include <memory>
#include <vector>

namespace protocol {
namespace {

constexpr std::size_t kBlock = 16;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has bit 7 set, which no valid value (0 to 63) has; decodeInto relies on this to find bad
// characters with a single OR.
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

// Rounds up to whole groups of three bytes: 1 to 3 bytes take 4 characters, 4 bytes take 8.
std::size_t encodedSize(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes exactly encodedSize(n) characters and no terminator; the caller provides the room.
void encodeInto(const std::uint8_t* in, std::size_t n, char* out) {
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = kAlphabet[v & 63];
    }
    // One or two bytes are left over; the missing ones count as zero bits and their characters
    // become "=".
    std::size_t rest = n - i;
    if (rest == 0) return;
    std::uint32_t v = std::uint32_t{in[i]} << 16;
    if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
}

// Decodes `n` characters (a multiple of 4, not zero) into `out`, which holds n / 4 * 3 bytes.
// Returns the bytes written, or -1 when the text is not canonical Base64.
long decodeInto(const char* in, std::size_t n, std::uint8_t* out) {
    auto at = [in](std::size_t i) { return std::uint32_t{kDecode[static_cast<unsigned char>(in[i])]}; };
    const std::size_t full = n - 4;  // the last group may carry padding
    // Collects every looked-up value so the loop needs no branch per character. Bytes decoded from
    // bad characters do reach out, so a caller must discard it on -1.
    std::uint32_t bad = 0;
    std::uint8_t* o = out;
    for (std::size_t i = 0; i < full; i += 4, o += 3) {
        std::uint32_t a = at(i), b = at(i + 1), c = at(i + 2), d = at(i + 3);
        bad |= a | b | c | d;
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
    }
    const std::uint32_t a = at(full), b = at(full + 1);
    bad |= a | b;
    if (in[n - 1] != '=') {
        std::uint32_t c = at(full + 2), d = at(full + 3);
        bad |= c | d;
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
        o += 3;
    } else if (in[n - 2] == '=') {
        // "xx==": one byte in 12 bits; the low 4 must be clear.
        if (b & 0x0f) return -1;
        // "QQ==": both letters are 16, so (16 << 2) | (16 >> 4) = 65, the byte "A".
        o[0] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
        o += 1;
    } else {
        // "xxx=": two bytes in 18 bits; the low 2 must be clear.
        std::uint32_t c = at(full + 2);
        bad |= c;
        // Without this, several texts would decode to the same bytes: "QUI=" and "QUJ=" would both
        // give "AB".
        if (c & 0x03) return -1;
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6);
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o += 2;
    }
    // Any character outside the alphabet ("=" in the middle included) set the high bits.
    if (bad & 0x80) return -1;
    return static_cast<long>(o - out);
}

// Null for any other length, which is also how make tells a bad key.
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

// Per thread, the contexts of the last few keys, already keyed: servers hold a test and a
// release key, clients one. Found by key, so a caller that makes an Envelope per request still
// pays for the key set-up only once per thread; the IV is set again on every call.
struct KeyedContexts {
    std::string key;  // empty: unused (no valid key is empty)
    // Each direction is created on its first use, so a thread that only seals never sets up a
    // decrypt context.
    Context encrypt;
    Context decrypt;
};
struct ThreadCiphers {
    std::array<KeyedContexts, 4> slots;
    // Counts the slots handed out. Replacement goes round in order of arrival, not of use: a fifth
    // distinct key takes the first slot even if that one was used a moment ago.
    unsigned next = 0;
    // Cipher text on its way to Base64 in seal, reused to spare an allocation per message.
    std::vector<std::uint8_t> scratch;
};
thread_local ThreadCiphers threadCiphers;

// A context ready to run from the start of a message: keyed once per thread, then only its IV
// (and with it the chaining and padding state) is reset.
EVP_CIPHER_CTX* contextFor(std::string_view key, std::string_view iv, bool encrypt) {
    ThreadCiphers& t = threadCiphers;
    KeyedContexts* slot = nullptr;
    for (KeyedContexts& s : t.slots) {
        if (!s.key.empty() && s.key == key) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        slot = &t.slots[t.next++ % t.slots.size()];
        slot->key = key;
        // Both contexts still carry the replaced key, so both must go before the slot answers for
        // the new one.
        slot->encrypt.reset();
        slot->decrypt.reset();
    }
    Context& ctx = encrypt ? slot->encrypt : slot->decrypt;
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
    if (ctx) {
        // Null for cipher and key keeps those already set and replaces only the IV. The slot still
        // owns the returned pointer, so callers must not free it or keep it past their message.
        if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, ivBytes, encrypt ? 1 : 0) == 1) return ctx.get();
        // A context that refuses the reset is dropped and built anew below.
        ctx.reset();
    }
    Context fresh(EVP_CIPHER_CTX_new());
    if (!fresh || EVP_CipherInit_ex(fresh.get(), cipherFor(key.size()), nullptr,
                                    reinterpret_cast<const unsigned char*>(key.data()), ivBytes,
                                    encrypt ? 1 : 0) != 1) {
        return nullptr;
    }
    // Stored only once fully keyed, so a failed set-up leaves the slot empty and the next call
    // tries again.
    ctx = std::move(fresh);
    return ctx.get();
}

// Keeps a thread's scratch buffer from holding on to one unusually large body.
void trimScratch(std::vector<std::uint8_t>& scratch) {
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    if (scratch.capacity() > (1u << 20)) std::vector<std::uint8_t>().swap(scratch);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Checks nothing itself; make has verified both lengths before it gets here.
Envelope::Envelope(std::string_view key, std::string_view iv, std::size_t maxText)
    : key_(key), iv_(iv), maxText_(maxText) {}

Result<Envelope> Envelope::make(std::string_view key, std::string_view iv, std::size_t maxText) {
    if (!cipherFor(key.size())) return Result<Envelope>::failure(WireError::BadKey);
    if (iv.size() != kIvSize) return Result<Envelope>::failure(WireError::BadIv);
    // EVP counts in int: leave room for the padding block and the Base64 growth.
    maxText = std::min<std::size_t>(maxText, INT_MAX / 2);
    return Result<Envelope>::success(Envelope(key, iv, maxText));
}

Result<std::string> Envelope::seal(std::string_view plain) const {
    using R = Result<std::string>;
    // Besides bounding memory, this keeps the size within int for the cast passed to EVP below.
    if (plain.size() > maxText_) return R::failure(WireError::TooLarge);
    EVP_CIPHER_CTX* ctx = contextFor(key_, iv_, true);
    if (!ctx) return R::failure(WireError::CipherFailure);

    std::vector<std::uint8_t>& buf = threadCiphers.scratch;
    // PKCS#7 adds 1 to 16 bytes, a whole block when the text already fills its last one: 15 bytes
    // become 16, 16 become 32.
    const std::size_t cipherSize = (plain.size() / kBlock + 1) * kBlock;
    buf.resize(cipherSize);
    int written = 0, last = 0;
    // Update writes the complete blocks and Final the padded last one, so Final must start where
    // Update stopped.
    if (EVP_EncryptUpdate(ctx, buf.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx, buf.data() + written, &last) != 1) {
        return R::failure(WireError::CipherFailure);
    }
    const auto produced = static_cast<std::size_t>(written + last);
    std::string out(encodedSize(produced), '\0');
    encodeInto(buf.data(), produced, out.data());
    trimScratch(buf);
    return R::success(std::move(out));
}

Result<std::string> Envelope::open(std::string_view base64) const {
    using R = Result<std::string>;
    if (base64.empty()) return R::failure(WireError::Empty);
    // Tested before anything is allocated. The extra block makes room for padding, so whatever
    // seal produces at the limit can be opened again.
    if (base64.size() > encodedSize(maxText_ + kBlock)) return R::failure(WireError::TooLarge);
    if (base64.size() % 4 != 0) return R::failure(WireError::BadBase64);

    // Decoded and deciphered in place: the plain text is never longer than the cipher text.
    std::string out(base64.size() / 4 * 3, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    long decoded = decodeInto(base64.data(), base64.size(), bytes);
    if (decoded < 0) return R::failure(WireError::BadBase64);
    // CBC cipher text is whole blocks; checking here gives a partial one its own error instead of
    // a padding failure.
    if (decoded == 0 || decoded % long(kBlock) != 0) return R::failure(WireError::BadLength);

    EVP_CIPHER_CTX* ctx = contextFor(key_, iv_, false);
    if (!ctx) return R::failure(WireError::CipherFailure);
    int written = 0, last = 0;
    // Update holds back the last block until Final has checked its padding: of 32 bytes it writes
    // 16, and Final adds the remaining 0 to 15.
    if (EVP_DecryptUpdate(ctx, bytes, &written, bytes, static_cast<int>(decoded)) != 1) {
        return R::failure(WireError::CipherFailure);
    }
    // A wrong key usually shows up here, since a garbled last block rarely ends in valid padding.
    if (EVP_DecryptFinal_ex(ctx, bytes + written, &last) != 1) return R::failure(WireError::BadPadding);
    // Cuts off the padding and the spare room left from the Base64 estimate.
    out.resize(static_cast<std::size_t>(written + last));
    return R::success(std::move(out));
}

Result<std::string> Envelope::sealQuery(std::string_view configKey, std::string_view appVer,
                                        std::string_view appId) const {
    std::string plain;
    // The three fixed labels take 21 characters, so 24 covers them.
    plain.reserve(24 + configKey.size() + appVer.size() + appId.size());
    // The values go in as they are, and openQuery depends on this order of labels.
    plain.append("key=").append(configKey).append("&app_ver=").append(appVer).append("&app_id=").append(appId);
    auto sealed = seal(plain);
    if (!sealed) return sealed;
    // Base64 may contain "+", "/" and "=", which have meanings of their own in a URL.
    return Result<std::string>::success(urlEscape(*sealed));
}

Result<Envelope::Query> Envelope::openQuery(std::string_view value) const {
    using R = Result<Query>;
    auto unescaped = urlUnescape(value);
    if (!unescaped) return R::failure(unescaped.error());
    auto plain = open(*unescaped);
    if (!plain) return R::failure(plain.error());

    // Read from the right: the two numbers cannot hold "&", a configuration key might.
    std::string_view text = *plain;
    constexpr std::string_view kKey = "key=", kVer = "&app_ver=", kId = "&app_id=";
    std::size_t id = text.rfind(kId);
    if (id == std::string_view::npos || text.substr(0, kKey.size()) != kKey) return R::failure(WireError::BadQuery);
    // Looks only left of the id label. With "key=a&app_ver=9&app_ver=1&app_id=2" the last version
    // label wins, so the key is "a&app_ver=9" and the version "1".
    std::size_t ver = text.substr(0, id).rfind(kVer);
    // A version label starting inside "key=" would make the length in the next substr wrap around.
    if (ver == std::string_view::npos || ver < kKey.size()) return R::failure(WireError::BadQuery);
    Query q;
    // The fields are copied into strings because text only views plain, which ends with this call.
    q.key = text.substr(kKey.size(), ver - kKey.size());
    q.appVer = text.substr(ver + kVer.size(), id - ver - kVer.size());
    q.appId = text.substr(id + kId.size());
    return R::success(std::move(q));
}

std::string base64Encode(std::string_view bytes) {
    std::string out(encodedSize(bytes.size()), '\0');
    encodeInto(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out.data());
    return out;
}

Result<std::string> base64Decode(std::string_view text) {
    using R = Result<std::string>;
    // Must be answered here: decodeInto subtracts 4 from the length and would wrap on zero.
    if (text.empty()) return R::success({});
    if (text.size() % 4 != 0) return R::failure(WireError::BadBase64);
    std::string out(text.size() / 4 * 3, '\0');
    long n = decodeInto(text.data(), text.size(), reinterpret_cast<std::uint8_t*>(out.data()));
    if (n < 0) return R::failure(WireError::BadBase64);
    // The buffer was sized for full groups; padding leaves it one or two bytes too long.
    out.resize(static_cast<std::size_t>(n));
    return R::success(std::move(out));
}

std::string urlEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15 after the shift: 0xE4
        // becomes "%E4".
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

Result<std::string> urlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist: "%41" passes with i = 0 and size 3, "%4" fails.
        if (i + 2 >= text.size()) return Result<std::string>::failure(WireError::BadEscape);
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return Result<std::string>::failure(WireError::BadEscape);
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own step moves past the "%".
        i += 2;
    }
    return Result<std::string>::success(std::move(out));
}

}  // namespace protocol
