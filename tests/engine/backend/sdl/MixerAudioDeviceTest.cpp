/*
 * Plays a generated WAV through MixerAudioDevice and checks the voice numbers that play returns.
 * The fixture opens a device and writes the clip for each test; a test then loads it, starts
 * voices and asks isPlaying what survived. The later tests are about lifetime: stopped voices, a
 * second device on the same output, and a clip that outlives its device.
 */
#include "engine/backend/sdl/MixerAudioDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/backend/support/WavFile.h"
#include "tests/support/EngineFixture.h"

namespace {
using engine::MixerAudioDevice;

// Real mixing into SDL's dummy output. Clips are long enough that none ends during a test.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads the driver name when audio starts, so it must be set before open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        device_ = MixerAudioDevice::open();
        // Skipping here also keeps the test body from running, so the tests may use device_
        // without a null check.
        if (!device_) GTEST_SKIP() << "no sound output even with the dummy driver";
        path_ = dir_.str() + "/tone.wav";
        testsupport::writeWav(path_, 30.0, 22050, 1);
    }
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    // Declared after dir_ and log_, so it is destroyed before the folder and the log capture go
    // away.
    std::unique_ptr<MixerAudioDevice> device_;
    std::string path_;
};

TEST_F(Mixer, LoadsAndPlaysUntilStopped) {
    auto clip = device_->load(path_);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->duration(), 30.0, 0.01);
    int v = device_->play(clip, 0.5f, false);
    ASSERT_GT(v, 0);
    EXPECT_TRUE(device_->isPlaying(v));
    device_->pause(v);
    EXPECT_TRUE(device_->isPlaying(v)) << "paused is still playing";
    device_->resume(v);
    device_->setVolume(v, 0.1f);
    device_->stop(v);
    EXPECT_FALSE(device_->isPlaying(v));
}

TEST_F(Mixer, StaleVoiceCannotTouchTheSoundThatTookItsChannel) {
    auto clip = device_->load(path_);
    ASSERT_TRUE(clip);
    int first = device_->play(clip, 1, false);
    device_->stop(first);
    int second = device_->play(clip, 1, true);
    ASSERT_GT(second, 0);
    // A number is not handed out again straight after its voice stops; otherwise the stale calls
    // below would hit the second sound.
    EXPECT_NE(first, second);
    device_->stop(first);
    device_->pause(first);
    EXPECT_TRUE(device_->isPlaying(second));
    device_->stop(second);
}

TEST_F(Mixer, DevicesShareTheOutputAndStopOnlyTheirOwnVoices) {
    auto clip = device_->load(path_);
    ASSERT_TRUE(clip);
    int mine = device_->play(clip, 1, true);
    {
        auto other = MixerAudioDevice::open();
        ASSERT_TRUE(other);
        // The second device plays a clip loaded by the first, then is destroyed at the end of this
        // block while the first voice is still running.
        int theirs = other->play(clip, 1, true);
        EXPECT_TRUE(other->isPlaying(theirs));
    }
    EXPECT_TRUE(device_->isPlaying(mine));
}

TEST_F(Mixer, UnreadableFileWarnsWithItsPath) {
    std::string missing = dir_.str() + "/missing.wav";
    EXPECT_FALSE(device_->load(missing));
    EXPECT_TRUE(log_.contains(missing));
}

TEST_F(Mixer, ClipOutlivingItsDeviceIsFreedSafely) {
    auto clip = device_->load(path_);
    ASSERT_TRUE(clip);
    device_->play(clip, 1, true);
    // The device goes first on purpose, with a voice still playing the clip.
    device_.reset();
    clip.reset();   // must not touch a closed output (the sanitizer would tell)
}

}  // namespace
