// The body cipher and the "?en=" query: known cipher texts for each key size, round trips, and
// a table of broken bodies that must each come back as the right error, never a crash.

#include "protocol/Envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace protocol {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// WireError. With it a failed comparison prints the description instead of a bare value.
void PrintTo(WireError e, std::ostream* os) { *os << describe(e); }
}  // namespace protocol

namespace {

using protocol::Envelope;
using protocol::WireError;

// 16, 24 and 32 bytes, for AES-128, AES-192 and AES-256. The IV is 16 bytes for all three, because
// the AES block size does not change with the key.
constexpr const char* kKey16 = "0123456789abcdef";
constexpr const char* kKey24 = "0123456789abcdefghijklmn";
constexpr const char* kKey32 = "0123456789abcdefghijklmnopqrstuv";
constexpr const char* kIv = "8765432109876543";

Envelope make(const std::string& key = kKey16, const std::string& iv = kIv) {
    auto e = Envelope::make(key, iv);
    EXPECT_TRUE(e) << e.message();
    return *std::move(e);
}

// Checks both directions against text made outside this code: a round trip alone would also pass
// if seal and open shared one mistake. Exact comparison works because the IV is fixed and nothing
// random enters, so the same key, IV and text give the same result.
TEST(Envelope, KeyLengthPicksTheAesVariant) {
    // Cipher texts of "abc" made with the openssl command-line tool.
    struct Case {
        const char* key;
        const char* sealed;
    } cases[] = {
        {kKey16, "mMBuBF/2trdtuYD9hzJrow=="},
        {kKey24, "cAPdWzQzadwc5BlD9c3jYQ=="},
        {kKey32, "5ZZEQXscDOut3KzsFg+csg=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Envelope e = make(c.key);
        EXPECT_EQ(e.keySize(), std::string(c.key).size());
        auto sealed = e.seal("abc");
        ASSERT_TRUE(sealed);
        EXPECT_EQ(*sealed, c.sealed);
        auto opened = e.open(c.sealed);
        ASSERT_TRUE(opened) << opened.message();
        EXPECT_EQ(*opened, "abc");
    }
}

// Lengths are counted in bytes of the text as given. The 64-character row matters: a 256-bit key
// written out in hex is refused, not decoded.
TEST(Envelope, RefusesKeysAndIvsOfTheWrongLength) {
    struct Case {
        std::string key;
        std::string iv;
        WireError error;
    } cases[] = {
        {"", kIv, WireError::BadKey},
        {std::string(15, 'k'), kIv, WireError::BadKey},
        {std::string(17, 'k'), kIv, WireError::BadKey},
        {std::string(31, 'k'), kIv, WireError::BadKey},
        {std::string(33, 'k'), kIv, WireError::BadKey},
        {std::string(64, 'k'), kIv, WireError::BadKey},
        {kKey16, "", WireError::BadIv},
        {kKey16, "123456789012345", WireError::BadIv},
        {kKey16, "12345678901234567", WireError::BadIv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.iv);
        auto e = Envelope::make(c.key, c.iv);
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error(), c.error);
        EXPECT_FALSE(e.message().empty());
    }
}

TEST(Envelope, RoundTripsWholeBlocksOfPadding) {
    Envelope e = make(kKey32);
    std::string big(64 * 1024 + 3, '\0');
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats; NUL and bytes
    // above 127 are therefore covered.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
    // The lengths 15, 16 and 17 sit on either side of a block boundary. "a\0b" needs its explicit
    // length, or the string would end at the NUL.
    for (const std::string& plain :
         {std::string(), std::string("abc"), std::string(15, 'x'), std::string(16, 'x'), std::string(17, 'x'),
          std::string("{\"msg\":\"提现失败\",\"code\":7}"), std::string("a\0b", 3), big}) {
        SCOPED_TRACE(plain.size());
        auto sealed = e.seal(plain);
        ASSERT_TRUE(sealed);
        // The sealed text must be one unbroken line, because open refuses line breaks and spaces.
        EXPECT_EQ(sealed->find_first_of("\r\n "), std::string::npos);
        auto raw = protocol::base64Decode(*sealed);
        ASSERT_TRUE(raw);
        // PKCS#7 always adds padding: a whole block when the text fills its last one.
        EXPECT_EQ(raw->size(), (plain.size() / 16 + 1) * 16);
        auto opened = e.open(*sealed);
        ASSERT_TRUE(opened) << opened.message();
        EXPECT_EQ(*opened, plain);
    }
}

TEST(Envelope, BrokenBodiesFailWithTheirReason) {
    Envelope e = make();
    const std::string good = *e.seal("{\"user_id\":1}");
    // Pins the text that the rows below were edited from by hand. If the key, IV or plain text
    // changes, those rows have to be made again, or they may fail for another reason than the one
    // they name.
    ASSERT_EQ(good, "nVa99jdpRJPLt0DosTYyEg==");
    std::string flippedLast = good;
    // Character 20 carries the upper six bits of the last cipher byte. Replacing it leaves valid
    // base64 of the right length, so the damage can show only after decryption.
    flippedLast[20] = flippedLast[20] == 'A' ? 'B' : 'A';  // inside the last (only) block
    const std::string seventeen = protocol::base64Encode(std::string(17, 'z'));
    // In CBC the IV is XORed into the first block, here the only one. The 13-byte text is padded
    // with bytes of value 3; opened with kIv the last one becomes 3 ^ '0' ^ '3' = 0, which is no
    // valid padding.
    const std::string sealedByOther = *make(kKey16, "0000000000000000").seal("{\"user_id\":1}");

    // The character rows keep a length divisible by four, so that the character and not the length
    // is refused: the line break row is 20 + 4 = 24, the JSON row 20. "AAAA" is valid base64 of
    // three bytes and so gets as far as the block length check. In "Eh==" the h leaves a set bit
    // that no byte uses.
    struct Case {
        const char* what;
        std::string body;
        WireError error;
    } cases[] = {
        {"empty", "", WireError::Empty},
        {"length not a multiple of four", good.substr(0, 23), WireError::BadBase64},
        {"character outside the alphabet", "nVa99jdpRJPLt0Dos*YyEg==", WireError::BadBase64},
        {"url-safe alphabet", "nVa99jdpRJPLt0Dos_YyEg==", WireError::BadBase64},
        {"space inside", "nVa99jdp RJPLt0DosTYyEg=", WireError::BadBase64},
        {"line break at the end", good.substr(0, 20) + "\r\nEg", WireError::BadBase64},
        {"padding in the middle", "nVa9=jdpRJPLt0DosTYyEg==", WireError::BadBase64},
        {"three padding characters", "nVa99jdpRJPLt0DosTYyE===", WireError::BadBase64},
        {"stray bits before the padding", "nVa99jdpRJPLt0DosTYyEh==", WireError::BadBase64},
        {"a NUL byte", std::string("nVa99jdpRJPLt0Do\0TYyEg==", 24), WireError::BadBase64},
        {"three bytes", "AAAA", WireError::BadLength},
        {"seventeen bytes", seventeen, WireError::BadLength},
        {"plain JSON", "{\"user_id\":1,\"x\":2}\n", WireError::BadBase64},
        {"last block damaged", flippedLast, WireError::BadPadding},
        {"another IV", sealedByOther, WireError::BadPadding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto opened = e.open(c.body);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.error) << opened.message();
    }
}

// A wrong key yields noise, and noise ends in valid padding about once in 256 tries. These fixed
// keys and this text are known to fail; after changing one of them, BadPadding is likely but not
// certain, since padding is no proof of the key.
TEST(Envelope, AnotherKeyFailsThePaddingCheck) {
    const std::string sealed = *make(kKey16).seal("{\"code\":0,\"msg\":\"success\"}");
    for (const char* other : {"fedcba9876543210", kKey24, kKey32}) {
        SCOPED_TRACE(other);
        auto opened = make(other).open(sealed);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), WireError::BadPadding);
    }
}

TEST(Envelope, BodiesAboveTheLimitAreRefusedBeforeDecoding) {
    auto small = Envelope::make(kKey16, kIv, 1024);
    ASSERT_TRUE(small);
    // The limit counts plain bytes: 1024 of them seal to 1040 with padding and to 1388 base64
    // characters, and open must still take that.
    auto atLimit = small->seal(std::string(1024, 'a'));
    ASSERT_TRUE(atLimit);
    EXPECT_TRUE(small->open(*atLimit));

    auto over = small->seal(std::string(1025, 'a'));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), WireError::TooLarge);
    // Sealed by an envelope without that limit: valid, but too large for this one.
    auto sealedBig = make().seal(std::string(4096, 'a'));
    ASSERT_TRUE(sealedBig);
    auto opened = small->open(*sealedBig);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), WireError::TooLarge);
    // Garbage too: a huge body costs no decoding.
    auto garbage = small->open(std::string(1 << 20, '!'));
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error(), WireError::TooLarge);
}

// Each thread keeps keyed cipher contexts for a few keys; more keys than that, used in turn,
// one key with two IVs, and a failure in between must never make one context serve another.
TEST(Envelope, ManyKeysInTurnAndAFailureInBetweenKeepEachKeyApart) {
    std::vector<Envelope> envelopes;
    // Six keys, then the first one again with another IV: a context looked up by key alone would
    // mix up envelopes 0 and 6.
    for (int i = 0; i < 6; ++i) envelopes.push_back(make(std::string(16, char('a' + i))));
    envelopes.push_back(make(std::string(16, 'a'), "0000000000000000"));
    std::vector<std::string> sealed;
    for (auto& e : envelopes) sealed.push_back(*e.seal("same text"));
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < envelopes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(*envelopes[i].seal("same text"), sealed[i]);
            // The deliberate failure: each envelope tries its neighbour's text just before its
            // own, so an error state left in the context would spoil the open that follows. The
            // index wraps, so envelope 6 tries text 0, which has its key but not its IV.
            EXPECT_FALSE(envelopes[i].open(sealed[(i + 1) % sealed.size()]));
            auto opened = envelopes[i].open(sealed[i]);
            ASSERT_TRUE(opened);
            EXPECT_EQ(*opened, "same text");
        }
    }
    // A fresh Envelope per request with the same key and IV seals the same text.
    EXPECT_EQ(*make(std::string(16, 'c')).seal("same text"), sealed[2]);
}

TEST(Envelope, ThreadsShareOneEnvelope) {
    const Envelope a = make(kKey16), b = make(kKey32);
    std::vector<std::thread> threads;
    // One slot per thread and no resizing while they run, so the counters need no lock; they are
    // read only after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Switches key on each pass and starts odd and even threads on different ones, so
                // both envelopes are in use by several threads at once.
                const Envelope& e = (i + t) % 2 ? a : b;
                std::string plain = "{\"user_id\":" + std::to_string(t * 1000 + i) + "}";
                auto sealed = e.seal(plain);
                // A failed seal is turned into a failed open, so the one check below counts both.
                // The error value chosen here is never read.
                auto opened = sealed ? e.open(*sealed) : protocol::Result<std::string>::failure(WireError::Empty);
                if (!opened || *opened != plain) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(EnvelopeQuery, BuildsAndParsesTheEncryptedQuery) {
    Envelope e = make();
    struct Case {
        const char* key;
        const char* ver;
        const char* id;
    } cases[] = {
        {"config", "123", "7"},
        {"update", "1.2.3", "7"},      // older clients keep the dots
        {"a&app_ver=b", "10", "0"},    // a key holding the separators still splits right
        {"", "", ""},
        {"配置", "100", "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto value = e.sealQuery(c.key, c.ver, c.id);
        ASSERT_TRUE(value);
        // Safe inside a URL as it stands.
        EXPECT_EQ(value->find_first_of("+/= &?#"), std::string::npos) << *value;
        auto plain = protocol::urlUnescape(*value);
        ASSERT_TRUE(plain);
        EXPECT_EQ(*e.open(*plain), std::string("key=") + c.key + "&app_ver=" + c.ver + "&app_id=" + c.id);

        // Both forms can be accepted because unescaping twice does no harm: base64 contains no
        // "%", and "+" is left as it is.
        for (const std::string& given : {*value, *plain}) {  // escaped, or unescaped by the HTTP server
            auto q = e.openQuery(given);
            ASSERT_TRUE(q) << q.message();
            // For the third row the plain text is "key=a&app_ver=b&app_ver=10&app_id=0". Splitting
            // at the first "&app_ver=" would give the key "a", so the split has to use the last
            // one.
            EXPECT_EQ(q->key, c.key);
            EXPECT_EQ(q->appVer, c.ver);
            EXPECT_EQ(q->appId, c.id);
        }
    }
}

TEST(EnvelopeQuery, RefusesBrokenQueries) {
    Envelope e = make();
    // Seals any text properly, so these rows pass decryption and fail only on the shape of the
    // query inside.
    auto sealedText = [&](const char* text) { return protocol::urlEscape(*e.seal(text)); };
    // The rows follow the stages of openQuery: unescape, decode, decrypt, split. "key%3Dconfig"
    // unescapes without trouble to "key=config" and is then refused as base64, so an unsealed
    // query is never taken at face value.
    struct Case {
        const char* what;
        std::string value;
        WireError error;
    } cases[] = {
        {"no app_id", sealedText("key=config&app_ver=1"), WireError::BadQuery},
        {"no app_ver", sealedText("key=config&app_id=1"), WireError::BadQuery},
        {"no key", sealedText("app_ver=1&app_id=1"), WireError::BadQuery},
        {"order swapped", sealedText("key=c&app_id=1&app_ver=1"), WireError::BadQuery},
        {"broken escape", "%G0abc", WireError::BadEscape},
        {"escape cut short", "abc%4", WireError::BadEscape},
        {"not sealed", "key%3Dconfig", WireError::BadBase64},
        {"empty", "", WireError::Empty},
        {"another key", *make(kKey32).sealQuery("config", "1", "1"), WireError::BadPadding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = e.openQuery(c.value);
        ASSERT_FALSE(q);
        EXPECT_EQ(q.error(), c.error);
    }
}

// Works on bytes, not characters: one UTF-8 character becomes three escapes, and NUL and 0xFF pass
// like the others. Escapes are written in upper-case hex.
TEST(UrlEscape, EscapesEverythingButTheUnreservedCharacters) {
    struct Case {
        std::string plain;
        const char* escaped;
    } cases[] = {
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a+b/c==", "a%2Bb%2Fc%3D%3D"},
        {"a b&c?d#e%f", "a%20b%26c%3Fd%23e%25f"},
        {"元", "%E5%85%83"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(protocol::urlEscape(c.plain), c.escaped);
        auto back = protocol::urlUnescape(c.escaped);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.plain);
    }
    // Form decoding would turn "+" into a space and so break base64 that arrives already
    // unescaped.
    EXPECT_EQ(*protocol::urlUnescape("%e5%85%83+"), "元+");  // lower-case hex; "+" is not a space
    // "%%41" is refused because the first "%" is followed by "%4", which is not two hex digits;
    // there is no "%%" shorthand.
    for (const char* broken : {"%", "%4", "a%zz", "%%41"}) {
        EXPECT_EQ(protocol::urlUnescape(broken).error(), WireError::BadEscape) << broken;
    }
}

TEST(Base64, OnlyTheCanonicalTextDecodes) {
    struct Case {
        const char* bytes;
        const char* text;
    } vectors[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
    for (const Case& c : vectors) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(protocol::base64Encode(c.bytes), c.text);
        auto back = protocol::base64Decode(c.text);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.bytes);
    }
    // One byte string has exactly one text. "Zh==" would decode to the same "f" as "Zg==" if its
    // unused bits were ignored, "Zm9=" has such a bit too, and "Zg==Zg==" is two texts joined,
    // with padding before the end.
    for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "====", "Zm9v\n", " Zm9v", "Zm 9v", "Zm9v====",
                            "Zm-v", "Zm_v", "Zg==Zg=="}) {
        EXPECT_EQ(protocol::base64Decode(bad).error(), WireError::BadBase64) << bad;
    }
}

}  // namespace
