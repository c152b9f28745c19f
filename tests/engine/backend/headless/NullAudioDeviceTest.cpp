/*
 * Tests the audio device that plays nothing: how it finds clip durations, how its voices age, and
 * what it records. Durations are checked by writing small WAV and Ogg files into a temporary
 * directory and loading them back. The voice tests use clips made in memory instead, and time
 * passes for them through explicit tick calls, so no test waits on a real clock. The last test
 * reads back the device's own list of calls.
 */
#include "engine/backend/headless/NullAudioDevice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/backend/support/WavFile.h"
#include "tests/support/EngineFixture.h"

namespace {
using engine::AudioRecord;
using engine::NullAudioDevice;
using Kind = AudioRecord::Kind;

// The parts of an Ogg Vorbis file the duration comes from: the identification header on the
// first page, the final granule position (samples) on the last page.
void writeOggHeaders(const std::string& path, uint32_t rate, uint64_t samples) {
    std::ofstream out(path, std::ios::binary);
    auto page = [&](uint64_t granule, const std::string& body) {
        out.write("OggS", 4);
        out.put(0);   // version
        out.put(0);   // flags
        // Ogg stores the granule position with its low byte first: 132300 is written as CC 04 02
        // followed by five zero bytes.
        for (int i = 0; i < 8; ++i) out.put(char((granule >> (8 * i)) & 0xFF));
        out.write("\0\0\0\0\0\0\0\0\0\0\0\0", 12);   // serial, sequence, checksum
        out.put(1);
        // The page declares a single segment, whose length has to fit this one byte. A value of
        // 255 would mean the packet continues, so a body must stay below that.
        out.put(char(body.size()));
        out << body;
    };
    // The explicit lengths matter because a string built from a bare literal would stop at its
    // first zero byte.
    std::string id = std::string("\x01vorbis", 7) + std::string("\0\0\0\0", 4) + std::string(1, '\x02');
    for (int i = 0; i < 4; ++i) id += char((rate >> (8 * i)) & 0xFF);
    id += std::string(12, '\0');
    page(0, id);
    // This middle page carries half the samples, so a reader that stopped here would report 1.5 s
    // rather than 3 s for the file used below.
    page(samples / 2, std::string(40, 'x'));
    page(samples, std::string(40, 'y'));
}

class NullAudio : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    // Each test gets a fresh device, so its list of records starts empty.
    NullAudioDevice device_;
};

TEST_F(NullAudio, ClipDurationsComeFromTheFiles) {
    struct Case {
        const char* name;
        double seconds;
        int rate, channels;
    };
    const Case cases[] = {{"mono", 0.5, 22050, 1}, {"stereo", 1.25, 44100, 2}, {"short", 0.01, 8000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.str() + "/" + c.name + ".wav";
        testsupport::writeWav(path, c.seconds, c.rate, c.channels);
        auto clip = device_.load(path);
        ASSERT_TRUE(clip);
        // The tolerance of 1 ms is still only a tenth of the shortest clip, which is 80 samples at
        // 8000 Hz.
        EXPECT_NEAR(clip->duration(), c.seconds, 1e-3);
        EXPECT_EQ(clip->name(), path);
    }
    std::string ogg = dir_.str() + "/music.ogg";
    writeOggHeaders(ogg, 44100, 44100 * 3);
    auto music = device_.load(ogg);
    ASSERT_TRUE(music);
    EXPECT_NEAR(music->duration(), 3.0, 1e-9);
}

TEST_F(NullAudio, UnreadableFilesGiveNoClipAndNameThePath) {
    std::string junk = dir_.str() + "/junk.wav";
    std::ofstream(junk) << "RIFF but nothing else";
    std::string missing = dir_.str() + "/missing.ogg";
    EXPECT_FALSE(device_.load(junk));
    EXPECT_FALSE(device_.load(missing));
    EXPECT_TRUE(log_.contains(junk));
    EXPECT_TRUE(log_.contains(missing));
    // Playing without a clip yields -1 in place of a voice number.
    EXPECT_EQ(device_.play(nullptr, 1, false), -1);
}

TEST_F(NullAudio, VoicesLastTheirClipOnTickedTime) {
    auto shortClip = NullAudioDevice::makeClip("tap", 0.05);
    auto loopClip = NullAudioDevice::makeClip("bgm", 0.05);
    int tap = device_.play(shortClip, 0.8f, false);
    int bgm = device_.play(loopClip, 0.5f, true);
    EXPECT_NE(tap, bgm);
    EXPECT_TRUE(device_.isPlaying(tap));

    // Three 1/60 s frames add up to the clip's length despite rounding.
    device_.tick(1.0 / 60);
    device_.tick(1.0 / 60);
    // Two frames come to about 0.033 s, still short of the clip's 0.05 s.
    EXPECT_TRUE(device_.isPlaying(tap));
    device_.tick(1.0 / 60);
    EXPECT_FALSE(device_.isPlaying(tap));
    // Ten seconds is 200 times the length of the looping clip.
    device_.tick(10);
    EXPECT_TRUE(device_.isPlaying(bgm)) << "looping voices never end by themselves";
    device_.stop(bgm);
    EXPECT_FALSE(device_.isPlaying(bgm));
}

TEST_F(NullAudio, PausedVoicesHoldTheirPlace) {
    int v = device_.play(NullAudioDevice::makeClip("coin", 0.1), 1, false);
    device_.tick(0.05);
    device_.pause(v);
    // If paused time counted, these 5 s would end the 0.1 s clip many times over. A paused voice
    // still reports that it is playing.
    device_.tick(5);
    EXPECT_TRUE(device_.isPlaying(v));
    device_.resume(v);
    // Played time reaches 0.09 s here, just under the clip's length, and the next tick takes it to
    // 0.11 s.
    device_.tick(0.04);
    EXPECT_TRUE(device_.isPlaying(v));
    device_.tick(0.02);
    EXPECT_FALSE(device_.isPlaying(v));
}

TEST_F(NullAudio, RecordsEveryCallInOrder) {
    int v = device_.play(NullAudioDevice::makeClip("coin", 1), 0.7f, true);
    device_.setVolume(v, 0.2f);
    device_.pause(v);
    device_.resume(v);
    device_.stop(v);
    device_.stop(v);
    const auto& r = device_.records();
    // Stops the test on a wrong count, since the lines below index up to r[5].
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].kind, Kind::Play);
    EXPECT_EQ(r[0].clip, "coin");
    EXPECT_FLOAT_EQ(r[0].volume, 0.7f);
    EXPECT_TRUE(r[0].loop);
    EXPECT_EQ(r[1].kind, Kind::Volume);
    EXPECT_FLOAT_EQ(r[1].volume, 0.2f);
    EXPECT_EQ(r[2].kind, Kind::Pause);
    EXPECT_EQ(r[3].kind, Kind::Resume);
    EXPECT_EQ(r[4].kind, Kind::Stop);
    EXPECT_EQ(r[5].kind, Kind::Stop) << "a stop of a stopped voice is still a call";
    for (const auto& rec : r) EXPECT_EQ(rec.voice, v);
}

}  // namespace
