/*
 * Checks Base64 both ways against known pairs, by round trips over each byte value, and on text
 * that a strict decoder has to refuse with an error and no data.
 */
#include "engine/crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Base64Test, MatchesRfc4648Vectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    for (Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
                   Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Base64::encode(std::string_view(c.plain)), c.encoded);
        CryptoResult dec = Base64::decode(c.encoded);
        ASSERT_TRUE(dec) << dec.error;
        EXPECT_EQ(asText(dec.data), c.plain);
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Starting 0, 1 or 2 bytes in leaves 256, 255 or 254 bytes, which are 1, 0 and 2 over a
    // multiple of 3, so the three endings "==", none and "=" are covered.
    for (std::size_t drop = 0; drop < 3; ++drop) {
        ByteView part(all.data() + drop, all.size() - drop);
        CryptoResult back = Base64::decode(Base64::encode(part));
        ASSERT_TRUE(back) << back.error;
        EXPECT_EQ(back.data, Bytes(part.begin(), part.end()));
    }
    // These bits split into 62, 63, 62, 63, the two values where the alphabets differ.
    const Bytes high = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(Base64::encode(high), "+/+/") << "standard alphabet, not the URL-safe one";
}

TEST(Base64Test, RejectsAnythingButCanonicalText) {
    // Stray bits: the "h" in "Zh==" is 33, binary 100001, but a single byte uses only its top two
    // bits, so the low four must be zero as in "Zg==".
    const std::string cases[] = {
        "Z",          "Zg",        "Zg=",        "Zm9vY",        // length not a multiple of 4
        "Zg==Zg==",   "Zg=a",      "Z===",       "====",         // padding misplaced
        "Zm9v YmFy",  "Zm9v\nYmFy", " Zm9v",     "Zm9v\r\n",     // whitespace
        "Zm9-",       "Zm9_",      "Zm9.",       "Zm\xc3\xa9",   // outside the alphabet
        std::string("Zg\0=", 4),                                 // embedded NUL
        "Zh==",       "Zm9=",                                    // stray bits before the padding
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        CryptoResult r = Base64::decode(text);
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.data.empty());
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
}  // namespace engine
