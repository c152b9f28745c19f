/*
 * Checks the audio service through the log of a null device, which records the calls that reach it
 * instead of making sound. Tests play generated clips, step the engine to let them run out, then
 * compare voice state and recorded calls. Voices end on engine time, so no test has to wait for
 * real playback.
 */
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include "engine/backend/headless/NullAudioDevice.h"
#include "engine/loop/Engine.h"
#include "tests/engine/backend/support/WavFile.h"
#include "tests/support/EngineFixture.h"

namespace {
using engine::AudioRecord;
using engine::VoiceHandle;
using Kind = AudioRecord::Kind;

// A headless engine whose asset directory holds a few generated sounds.
class AudioService : public testsupport::EngineTest {
protected:
    // Writes the sounds before the config is returned, so they exist by the time an engine is
    // built from it. Their lengths, 0.1 s and 2 s, set the step sizes used below.
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.assetDir = assets_.str();
        std::filesystem::create_directories(assets_.path() / "Sound");
        testsupport::writeWav((assets_.path() / "Sound/tap.wav").string(), 0.1);
        testsupport::writeWav((assets_.path() / "Sound/bgm.wav").string(), 2.0);
        return c;
    }
    engine::Audio& audio() { return engine().audio(); }
    const std::vector<AudioRecord>& records() { return engine().backend().audioDevice().records(); }
    // Returns copies, so a list taken here stays as it was when later calls add to the device's
    // log.
    std::vector<AudioRecord> recordsOf(Kind kind) {
        std::vector<AudioRecord> out;
        for (auto& r : records())
            if (r.kind == kind) out.push_back(r);
        return out;
    }
    testsupport::TempDir assets_;
};

TEST_F(AudioService, ClipsAreCachedByResolvedPath) {
    auto a = audio().clip("Sound/tap.wav");
    ASSERT_TRUE(a);
    // A detour through ".." and the absolute path must both reach the clip that is already loaded.
    EXPECT_EQ(audio().clip("Sound/../Sound/tap.wav"), a);
    EXPECT_EQ(audio().clip((assets_.path() / "Sound/tap.wav").string()), a);
    EXPECT_NE(audio().clip("Sound/bgm.wav"), a);
    EXPECT_NEAR(a->duration(), 0.1, 1e-3);

    audio().clearCache();
    // The old clip is still held here, so the new one cannot get the same address by chance.
    EXPECT_NE(audio().clip("Sound/tap.wav"), a) << "a fresh load after clearing";
}

TEST_F(AudioService, MissingFileWarnsOnceAndPlaysNothing) {
    VoiceHandle first = audio().play("Sound/none.wav");
    VoiceHandle second = audio().play("Sound/none.wav");
    EXPECT_FALSE(first.valid());
    EXPECT_FALSE(second.valid());
    EXPECT_FALSE(audio().isPlaying(first));
    // Two failed plays give one warning, so a sound missing from a frequent action does not flood
    // the log.
    EXPECT_EQ(log_.count("Sound/none.wav"), 1);
    EXPECT_TRUE(recordsOf(Kind::Play).empty());
    audio().stop(first);   // harmless
    EXPECT_TRUE(records().empty());
}

TEST_F(AudioService, NonLoopingVoicesEndAfterTheirClipOnEngineTime) {
    VoiceHandle tap = audio().play("Sound/tap.wav", 0.6f);
    VoiceHandle bgm = audio().play("Sound/bgm.wav", 1, true);
    ASSERT_TRUE(tap.valid());
    ASSERT_TRUE(bgm.valid());
    // The clip lasts 0.1 s: it still plays at 0.08 and has ended at 0.13.
    engine().step(0.08);
    EXPECT_TRUE(audio().isPlaying(tap));
    engine().step(0.05);
    EXPECT_FALSE(audio().isPlaying(tap));
    engine().step(5);
    EXPECT_TRUE(audio().isPlaying(bgm));
    auto plays = recordsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, (assets_.path() / "Sound/tap.wav").string());
    EXPECT_FALSE(plays[0].loop);
    EXPECT_TRUE(plays[1].loop);
}

TEST_F(AudioService, MasterVolumeScalesEveryVoice) {
    VoiceHandle a = audio().play("Sound/bgm.wav", 0.5f, true);
    VoiceHandle b = audio().play("Sound/bgm.wav", 1.0f, true);
    audio().setMasterVolume(0.5f);
    VoiceHandle c = audio().play("Sound/bgm.wav", 0.8f, true);
    audio().setVolume(a, 0.2f);
    audio().setVolume(b, 7);   // clamped

    auto plays = recordsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_FLOAT_EQ(plays[2].volume, 0.4f);
    auto volumes = recordsOf(Kind::Volume);
    // The device gets own volume times master. The master change sends one record for each of the
    // two playing voices, 0.5 * 0.5 and 1 * 0.5. The third voice starts later and is already
    // scaled in its Play record, 0.8 * 0.5 = 0.4.
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_FLOAT_EQ(volumes[0].volume, 0.25f);   // a under the new master
    EXPECT_FLOAT_EQ(volumes[1].volume, 0.5f);    // b
    EXPECT_FLOAT_EQ(volumes[2].volume, 0.1f);    // a's own change
    EXPECT_FLOAT_EQ(volumes[3].volume, 0.5f);    // b clamped to 1
    // Volumes read back from the service are the voice's own, without the master factor.
    EXPECT_FLOAT_EQ(audio().volume(a), 0.2f);
    EXPECT_FLOAT_EQ(audio().volume(c), 0.8f);
    EXPECT_FLOAT_EQ(audio().masterVolume(), 0.5f);
}

TEST_F(AudioService, StopPauseAndResumeReachTheDevice) {
    VoiceHandle v = audio().play("Sound/tap.wav");
    VoiceHandle w = audio().play("Sound/bgm.wav", 1, true);
    audio().pause(v);
    engine().step(1);
    EXPECT_TRUE(audio().isPlaying(v)) << "a paused sound does not run out";
    audio().resume(v);
    audio().stop(v);
    EXPECT_FALSE(audio().isPlaying(v));
    audio().stopAll();
    EXPECT_FALSE(audio().isPlaying(w));
    // There are just two stops: v was stopped by hand, so stopAll has only w left, which the last
    // record confirms.
    const Kind expected[] = {Kind::Play, Kind::Play, Kind::Pause, Kind::Resume, Kind::Stop, Kind::Stop};
    ASSERT_EQ(records().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(records()[i].kind, expected[i]) << i;
    EXPECT_EQ(records()[5].voice, w.voice);
}

TEST_F(AudioService, ClipsWithoutFilesPlayToo) {
    auto clip = engine::NullAudioDevice::makeClip("beep", 0.02);
    VoiceHandle v = audio().play(clip);
    ASSERT_TRUE(v.valid());
    // Two frames of 1/60 s make about 0.033 s, enough for a 0.02 s clip; one frame would not be.
    engine().stepFrames(2);
    EXPECT_FALSE(audio().isPlaying(v));
    // An empty clip pointer gives an invalid handle, as a missing file does.
    EXPECT_FALSE(audio().play(std::shared_ptr<engine::AudioClip>()).valid());
}

}  // namespace
