/*
 * Checks AES in CBC mode against published vectors, over a run of message lengths, and on wrong or
 * altered input. The later tests cut or change copies of the known ciphertexts, so they rest on
 * the vector table being right. A CryptoResult tests true on success; a refused input is expected
 * to give an error text and no data.
 */
#include "engine/crypto/Aes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Reads two digits at a time, so "2b7e" gives 0x2b, 0x7e. Testing i + 1 keeps an empty text from
// wrapping below zero and leaves out an odd last digit.
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// NIST SP 800-38A, F.2: the four CBC blocks, followed here by the block that PKCS#7 padding
// adds (a full block of 0x10, since the message is a whole number of blocks).
const Bytes kIv = hex("000102030405060708090a0b0c0d0e0f");
const Bytes kPlain = hex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

struct Vector {
    const char* name;
    Bytes key;
    Bytes cipher;
};
const Vector kVectors[] = {
    {"AES-128", hex("2b7e151628aed2a6abf7158809cf4f3c"),
     hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"
         "8cb82807230e1321d3fae00d18cc2012")},
    {"AES-192", hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"),
     hex("4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"
         "612ccd79224b350935d45dd6a98f8176")},
    {"AES-256", hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
     hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
         "3f461796d6b0d6b2e0c2a72b4d80e644")},
};

TEST(AesTest, MatchesTheNistCbcVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        CryptoResult enc = Aes::encryptCbc(v.key, kIv, kPlain);
        ASSERT_TRUE(enc) << enc.error;
        EXPECT_EQ(enc.data, v.cipher);
        CryptoResult dec = Aes::decryptCbc(v.key, kIv, v.cipher);
        ASSERT_TRUE(dec) << dec.error;
        EXPECT_EQ(dec.data, kPlain);
    }
}

TEST(AesTest, EveryLengthRoundTripsAroundTheBlockBoundaries) {
    const Bytes& key = kVectors[2].key;
    // Runs from 0 to 49 bytes, across three block edges: 15 bytes encrypt to 16, but 16 encrypt to
    // 32 because a whole padding block follows.
    for (std::size_t n = 0; n <= 3 * Aes::kBlockSize + 1; ++n) {
        SCOPED_TRACE(n);
        Bytes plain(n);
        // Mixing in the length gives each run its own content; values wrap at 256, so for n = 49
        // the byte at index 48 is 673 - 512 = 161.
        for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 13 + n);
        CryptoResult enc = Aes::encryptCbc(key, kIv, plain);
        ASSERT_TRUE(enc);
        EXPECT_EQ(enc.data.size(), (n / Aes::kBlockSize + 1) * Aes::kBlockSize) << "padding always adds 1..16";
        CryptoResult dec = Aes::decryptCbc(key, kIv, enc.data);
        ASSERT_TRUE(dec) << dec.error;
        EXPECT_EQ(dec.data, plain);
    }
    CryptoResult text = Aes::encryptCbc(asBytes("0123456789abcdef"), kIv, asBytes("欢迎光临"));
    ASSERT_TRUE(text);
    CryptoResult back = Aes::decryptCbc(asBytes("0123456789abcdef"), kIv, text.data);
    ASSERT_TRUE(back);
    EXPECT_EQ(asText(back.data), "欢迎光临");
}

TEST(AesTest, RejectsWrongKeyIvAndCiphertextLengths) {
    const Vector& v = kVectors[0];
    struct Case {
        const char* name;
        std::size_t key, iv, cipher;
    };
    // Each row breaks one length and keeps the other two valid (16, 16 and 80 bytes), so a failure
    // points to that length alone.
    const Case cases[] = {
        {"empty key", 0, 16, 80},          {"15-byte key", 15, 16, 80},   {"17-byte key", 17, 16, 80},
        {"33-byte key", 33, 16, 80},       {"64-byte key", 64, 16, 80},   {"empty IV", 16, 0, 80},
        {"15-byte IV", 16, 15, 80},        {"32-byte IV", 16, 32, 80},    {"empty ciphertext", 16, 16, 0},
        {"partial block", 16, 16, 15},     {"block and a bit", 16, 16, 17}, {"one byte short", 16, 16, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes key(c.key, 0x2b), iv(c.iv, 0x00);
        Bytes cipher(v.cipher.begin(), v.cipher.begin() + static_cast<std::ptrdiff_t>(c.cipher));
        CryptoResult dec = Aes::decryptCbc(key, iv, cipher);
        EXPECT_FALSE(dec);
        EXPECT_TRUE(dec.data.empty());
        EXPECT_FALSE(dec.error.empty());
        // A full ciphertext means the key or the IV is the wrong one, and encryption must refuse
        // those as well; the rows with a bad ciphertext have nothing to test here.
        if (c.cipher == 80) {
            CryptoResult enc = Aes::encryptCbc(key, iv, kPlain);
            EXPECT_FALSE(enc);
            EXPECT_TRUE(enc.data.empty());
        }
    }
}

TEST(AesTest, BadPaddingFails) {
    const Vector& v = kVectors[0];
    // Without the padding block the last plaintext block ends in 0x10 but is not all 0x10.
    Bytes unpadded(v.cipher.begin(), v.cipher.begin() + 64);
    CryptoResult dec = Aes::decryptCbc(v.key, kIv, unpadded);
    EXPECT_FALSE(dec);
    EXPECT_THAT(dec.error, ::testing::HasSubstr("padding"));

    // Flipping a bit of the block before last flips the same bit of the padding: 0x10 -> 0x11.
    Bytes tampered = v.cipher;
    // Index 63 ends the fourth block, which CBC xors into the end of the fifth; 0x11 would ask for
    // 17 bytes of padding, more than a block holds.
    tampered[63] ^= 0x01;
    EXPECT_FALSE(Aes::decryptCbc(v.key, kIv, tampered));
}

TEST(AesTest, TamperedCiphertextNeverDecryptsToTheOriginal) {
    const Vector& v = kVectors[1];
    for (std::size_t at = 0; at < v.cipher.size(); ++at) {
        Bytes tampered = v.cipher;
        tampered[at] ^= 0x80;
        CryptoResult dec = Aes::decryptCbc(v.key, kIv, tampered);
        // Changing bytes 0 to 47 leaves the last two ciphertext blocks alone, so the padding still
        // checks out and decryption succeeds with wrong data. Success is therefore allowed, and
        // only getting the original back is a failure.
        if (dec) {
            EXPECT_NE(dec.data, kPlain) << "byte " << at;
        }
    }
    Bytes otherKey = v.key;
    otherKey[0] ^= 1;
    CryptoResult wrong = Aes::decryptCbc(otherKey, kIv, v.cipher);
    if (wrong) {
        EXPECT_NE(wrong.data, kPlain);
    }
}

}  // namespace
}  // namespace engine
