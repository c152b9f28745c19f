// AudioSource: voices, position and settings in real frames on the null sound device.

#include "game/framework/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "engine/res/Resources.h"
#include "tests/game/framework_audio/AudioTestSupport.h"

namespace {

using audiotest::Kind;

// Tests a single AudioSource by comparing its own view (time, isPlaying, playCount) with what the
// null device recorded. Playing a clip asks the device for a voice; volume, mute and loop are
// settings of the source that outlast the voice and reach a running one as changes. Clips come
// from the effect folder, so their lengths are known: short 0.25 s, long 1 s. SetUp puts the
// source on a node called "Speaker", a name the clone test uses to find it.
class AudioSourceTest : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        source_ = &engine().createNode("Speaker").addComponent<AudioSource>();
    }
    // Asking twice for a name has to give the same clip, since NewClipStopsWhatPlays relies on
    // setting it again having no effect.
    std::shared_ptr<engine::AudioClip> clip(const std::string& name) {
        return engine().resources().loadAudio("Sources/eff_music/" + name);
    }
    AudioSource& src() { return *source_; }

    AudioSource* source_ = nullptr;
};

TEST_F(AudioSourceTest, PositionRunsWithFramesHoldsWhilePausedAndStaysAtTheEnd) {
    src().setClip(clip("long"));
    src().play();
    engine().step(0.25);
    EXPECT_NEAR(src().time(), 0.25, 1e-6);

    src().pause();
    EXPECT_FALSE(src().isPlaying());
    engine().step(0.5);
    EXPECT_NEAR(src().time(), 0.25, 1e-6);

    src().unPause();
    EXPECT_TRUE(src().isPlaying());
    // 0.25 s before the pause and 0.5 s after it make 0.75; the paused half second does not count.
    engine().step(0.5);
    EXPECT_NEAR(src().time(), 0.75, 1e-6);
    EXPECT_TRUE(src().isPlaying());

    // The device ends the voice with the clip; the position rests at the clip's length.
    engine().step(0.3);
    EXPECT_FALSE(src().isPlaying());
    // 0.75 + 0.3 would be 1.05, so the position is held at the clip's 1.0. It goes back to 0 with
    // stop(), not at the end of the clip.
    EXPECT_DOUBLE_EQ(src().time(), 1.0);

    src().stop();
    EXPECT_DOUBLE_EQ(src().time(), 0.0);
}

TEST_F(AudioSourceTest, LoopingClipWrapsAndNeverEnds) {
    src().setClip(clip("short"));
    src().setLoop(true);
    src().play();
    engine().step(0.6);
    EXPECT_TRUE(src().isPlaying());
    // 0.6 s is two full rounds of 0.25 s plus 0.1 s.
    EXPECT_NEAR(src().time(), 0.1, 1e-6);
    EXPECT_TRUE(plays().back().loop);
}

TEST_F(AudioSourceTest, PlayStartsOverAndCountsPlaythroughs) {
    src().setClip(clip("long"));
    src().play();
    engine().step(0.5);
    // Playing again while a voice sounds stops that voice and asks for a new one: one Stop, two
    // Plays, and a play count of 2.
    src().play();
    EXPECT_NEAR(src().time(), 0.0, 1e-9);
    EXPECT_EQ(src().playCount(), 2u);
    EXPECT_EQ(recordsOf(Kind::Stop).size(), 1u);
    EXPECT_EQ(plays().size(), 2u);
}

TEST_F(AudioSourceTest, NewClipStopsWhatPlays) {
    src().setClip(clip("long"));
    src().play();
    src().setClip(clip("long"));  // the same clip changes nothing
    EXPECT_TRUE(src().isPlaying());
    src().setClip(clip("short"));
    EXPECT_FALSE(src().isPlaying());
    // The single Stop belongs to the change to the short clip; setting the same clip again left no
    // record.
    EXPECT_EQ(recordsOf(Kind::Stop).size(), 1u);
    EXPECT_EQ(src().clipName(), "short");
}

TEST_F(AudioSourceTest, PlayWithoutAClipIsSilent) {
    src().play();
    EXPECT_FALSE(src().isPlaying());
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(src().clipName(), "");
}

TEST_F(AudioSourceTest, MuteSilencesTheVoiceAndKeepsTheVolume) {
    src().setVolume(0.6f);
    src().setClip(clip("long"));
    // Muted before playing, so the voice starts at 0 while the source keeps its 0.6.
    src().setMute(true);
    src().play();
    EXPECT_FLOAT_EQ(plays().back().volume, 0.f);
    // Unmuting acts on the running voice through a Volume record; the clip is not started again.
    src().setMute(false);
    EXPECT_FLOAT_EQ(recordsOf(Kind::Volume).back().volume, 0.6f);
    EXPECT_FLOAT_EQ(src().volume(), 0.6f);
}

TEST_F(AudioSourceTest, OneShotsOverlapFollowTheVolumeAndStopWithTheSource) {
    src().setVolume(0.5f);
    src().playOneShot(clip("long"));
    // The source's volume and the shot's own scale multiply: 0.5 * 0.5 = 0.25.
    src().playOneShot(clip("long"), 0.5f);
    auto shots = plays();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_FLOAT_EQ(shots[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(shots[1].volume, 0.25f);
    EXPECT_TRUE(device().isPlaying(shots[0].voice));
    EXPECT_TRUE(device().isPlaying(shots[1].voice));

    // Each shot keeps its own scale when the source's volume changes: 1 * 1 = 1 and 1 * 0.5 = 0.5.
    src().setVolume(1.f);
    auto changes = recordsOf(Kind::Volume);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[0].volume, 1.f);
    EXPECT_FLOAT_EQ(changes[1].volume, 0.5f);

    // Stopping also ends the one-shots, although the source itself has no clip set.
    src().stop();
    EXPECT_FALSE(device().isPlaying(shots[0].voice));
    EXPECT_FALSE(device().isPlaying(shots[1].voice));
}

TEST_F(AudioSourceTest, DestroyedOrDisabledSourceStopsItsVoices) {
    struct Case {
        const char* what;
        void (*end)(AudioSource&);
    } cases[] = {
        {"node destroyed", [](AudioSource& s) { s.node().destroy(); }},
        {"component disabled", [](AudioSource& s) { s.setEnabled(false); }},
        {"node switched off", [](AudioSource& s) { s.node().setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource& s = engine().createNode("Looper").addComponent<AudioSource>();
        s.setClip(clip("short"));
        // A looping voice does not end by itself, so silence after the frame must come from the
        // action under test.
        s.setLoop(true);
        s.play();
        // The voice number is copied first, since the source may no longer exist once its node is
        // destroyed.
        int voice = plays().back().voice;
        c.end(s);
        engine().stepFrames(1);
        EXPECT_FALSE(device().isPlaying(voice));
    }
}

TEST_F(AudioSourceTest, CloneTakesTheSettingsButNotTheVoice) {
    src().setClip(clip("long"));
    src().setVolume(0.3f);
    src().setLoop(true);
    src().setMute(true);
    src().play();
    auto copy = engine().scene().find("Speaker")->clone();
    auto* c = copy->getComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    // Both sources refer to the same clip object.
    EXPECT_EQ(c->clip(), src().clip());
    EXPECT_FLOAT_EQ(c->volume(), 0.3f);
    EXPECT_TRUE(c->loop());
    EXPECT_TRUE(c->mute());
    // The original is playing, yet the copy starts idle with its play count at 0.
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(c->playCount(), 0u);
}

}  // namespace
