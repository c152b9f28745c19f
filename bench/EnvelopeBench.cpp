// What the body cipher costs: protocol::Envelope seal (AES-128-CBC, PKCS#7, Base64) and open
// (strict Base64, decipher, unpad) against the floor under them, the bare OpenSSL calls on a
// reused context with EVP_EncodeBlock / EVP_DecodeBlock into buffers allocated once. Sizes: a
// small request (64 B), a typical answer (1.4 KB) and a large record (64 KB). Repetitions are
// interleaved; the closing lines give the ratio of the medians per size (goal: at most 1.3).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioBench.h"
#include "protocol/Envelope.h"

namespace {

// Key and IV are 16 characters each, the AES-128 key and block size; both sides of the comparison
// use the same pair.
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kIv = "8765432109876543";
const auto* kKeyBytes = reinterpret_cast<const unsigned char*>(kKey);
const auto* kIvBytes = reinterpret_cast<const unsigned char*>(kIv);

// Repeats the 72-byte pattern until it reaches size, then cuts: 1400 takes 20 copies (1440 bytes)
// and drops 40. The cut may fall inside the JSON, which does not matter to a cipher.
std::string plainText(std::size_t size) {
    static const std::string pattern = R"({"user_id":1024,"app_id":7,"data":[{"data_k":"user_info","data_v":"x"}]})";
    std::string text;
    while (text.size() < size) text += pattern;
    text.resize(size);
    return text;
}

const protocol::Envelope& envelope() {
    static const protocol::Envelope e = *protocol::Envelope::make(kKey, kIv);
    return e;
}

void EnvelopeSeal(benchmark::State& state) {
    const std::string plain = plainText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto sealed = envelope().seal(plain);
        benchmark::DoNotOptimize(sealed);
    }
    // Counts plaintext bytes in all four benchmarks, so sealing and opening rates compare directly
    // although the sealed text is longer.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void EnvelopeOpen(benchmark::State& state) {
    // Sealed once outside the loop, so only opening is timed.
    const std::string sealed = *envelope().seal(plainText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto opened = envelope().open(sealed);
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The floor: one context for the run, keyed again per message as a bare caller would, and
// output buffers sized once.
struct RawCipher {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<unsigned char> cipher;
    std::vector<unsigned char> text;
    ~RawCipher() { EVP_CIPHER_CTX_free(ctx); }
};

void RawSeal(benchmark::State& state) {
    const std::string plain = plainText(static_cast<std::size_t>(state.range(0)));
    RawCipher raw;
    // PKCS#7 adds 1 to 16 bytes, a full block when the text already fills its last one: 64 becomes
    // 80.
    raw.cipher.resize(plain.size() + 16);
    // Base64 gives 4 characters per started group of 3 bytes, and EVP_EncodeBlock appends a NUL:
    // 80 bytes need 27 * 4 + 1 = 109.
    raw.text.resize((raw.cipher.size() + 2) / 3 * 4 + 1);
    for (auto _ : state) {
        int n = 0, last = 0;
        // Setting the IV again restarts the CBC chain, so each pass encrypts the same message from
        // the same state.
        EVP_EncryptInit_ex(raw.ctx, EVP_aes_128_cbc(), nullptr, kKeyBytes, kIvBytes);
        EVP_EncryptUpdate(raw.ctx, raw.cipher.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size()));
        // Writes the padded last block behind the n bytes already produced; n + last is the whole
        // ciphertext.
        EVP_EncryptFinal_ex(raw.ctx, raw.cipher.data() + n, &last);
        int chars = EVP_EncodeBlock(raw.text.data(), raw.cipher.data(), n + last);
        benchmark::DoNotOptimize(chars);
        // Makes the compiler treat the output buffers as read, so the writes into them are not
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void RawOpen(benchmark::State& state) {
    const std::string sealed = *envelope().seal(plainText(static_cast<std::size_t>(state.range(0))));
    RawCipher raw;
    raw.cipher.resize(sealed.size() / 4 * 3);
    raw.text.resize(raw.cipher.size() + 16);
    // EVP_DecodeBlock counts the bytes that '=' stands for as real zeros. For 80 cipher bytes the
    // text is 108 characters with one '=', so it returns 81; subtracting 1 restores whole blocks,
    // without which the final decrypt step would fail.
    const std::size_t padding = sealed.ends_with("==") ? 2 : sealed.ends_with("=") ? 1 : 0;
    for (auto _ : state) {
        int bytes = EVP_DecodeBlock(raw.cipher.data(), reinterpret_cast<const unsigned char*>(sealed.data()),
                                    static_cast<int>(sealed.size()));
        bytes -= static_cast<int>(padding);
        int n = 0, last = 0;
        EVP_DecryptInit_ex(raw.ctx, EVP_aes_128_cbc(), nullptr, kKeyBytes, kIvBytes);
        EVP_DecryptUpdate(raw.ctx, raw.text.data(), &n, raw.cipher.data(), bytes);
        int ok = EVP_DecryptFinal_ex(raw.ctx, raw.text.data() + n, &last);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The reporter rebuilds benchmark names from these sizes, so registrations and the closing lines
// must both take them from here.
constexpr int kSizes[] = {64, 1400, 64 * 1024};

BENCHMARK(EnvelopeSeal)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(RawSeal)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(EnvelopeOpen)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(RawOpen)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);

// Prints, per direction and size, the two medians and their ratio.
class PairReporter : public benchmark::ConsoleReporter {
public:
    PairReporter() : ConsoleReporter(OO_Tabular) {}

    // Keeps only the median aggregates, under keys such as "EnvelopeSeal/64", then lets the base
    // class print its usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* dir : {"Seal", "Open"}) {
            for (int size : kSizes) {
                auto ours = medians_.find(std::string("Envelope") + dir + "/" + std::to_string(size));
                auto raw = medians_.find(std::string("Raw") + dir + "/" + std::to_string(size));
                // A pair left out by a command-line filter has no median and is skipped, as is a
                // zero baseline that cannot divide.
                if (ours == medians_.end() || raw == medians_.end() || raw->second <= 0) continue;
                // Times are in nanoseconds, the library's default unit, hence 1e3 for
                // microseconds.
                std::printf("median real time %s %6d B: envelope %9.3f us, raw EVP %9.3f us, ratio %.3f\n", dir, size,
                            ours->second / 1e3, raw->second / 1e3, ours->second / raw->second);
            }
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before the run: it sets the repetitions from which the library computes the
    // medians the reporter needs.
    if (!benchsupport::initInterleaved(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
