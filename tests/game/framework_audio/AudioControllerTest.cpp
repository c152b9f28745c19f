// AudioController in real frames: music and effects through the null sound device, the
// switches and the volume in the preferences store.

#include "game/framework/audio/AudioController.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/store/Prefs.h"
#include "tests/game/framework_audio/AudioTestSupport.h"

namespace {

using audiotest::Kind;

// Calls the controller's public methods and checks both its own fields (bgmAudio, effectList) and
// what the null sound device recorded. The base fixture resets the singletons around each test,
// and ac() fetches the controller on demand. Records pile up within a test, so plays() covers
// everything since its start or since the last clearRecords(). Sounds advance and end as
// engine().step() runs frames, so whether a clip is over follows from the lengths written by the
// fixture: short 0.25 s, long 1 s, lottery_zhuan 2 s, music 3 s.
class AudioControllerTest : public audiotest::AudioTest {
protected:
    AudioController& ac() { return AudioController::Ins(); }
    // The voices the device still plays, by clip path.
    std::multiset<std::string> sounding() {
        // A multiset counts two voices of one clip as two. Play records stay after a voice ends,
        // so the device is asked about each voice.
        std::multiset<std::string> out;
        for (auto& r : plays())
            if (device().isPlaying(r.voice)) out.insert(r.clip);
        return out;
    }
};

TEST_F(AudioControllerTest, LivesOnOnePersistentNodeAndKeepsPlayingAcrossScenes) {
    AudioController& c = ac();
    EXPECT_EQ(&ac(), &c);
    EXPECT_EQ(c.node().name(), "AudioController");
    EXPECT_TRUE(c.node().persistent());
    EXPECT_EQ(c.audioPath, "Sources/");
    EXPECT_EQ(c.bgmNames, (std::vector<std::string>{"mh", "jn"}));

    c.PlayBgm("mh");
    engine().registerScene("Other", [](engine::Node& root) { root.createChild("Counter"); });
    engine().loadScene("Other");
    engine().step(0.5);
    // The address taken before the load shows that the scene change neither replaced the
    // controller nor led to a second one.
    EXPECT_EQ(AudioController::Existing(), &c);
    ASSERT_NE(c.bgmAudio, nullptr);
    EXPECT_TRUE(c.bgmAudio->isPlaying());
    // A single entry also rules out that the track was started a second time by the scene change.
    EXPECT_EQ(sounding(), (std::multiset<std::string>{"Sources/bg_music/mh"}));
}

TEST_F(AudioControllerTest, TrackLoopsAtTheStoredVolumeAndANewOneReplacesIt) {
    // Set before the track starts, so the volume in the Play record comes from the stored value
    // and not from a later change.
    ac().Sound(0.6f);
    ac().PlayBgm("mh");
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].clip, "Sources/bg_music/mh");
    EXPECT_TRUE(plays()[0].loop);
    EXPECT_FLOAT_EQ(plays()[0].volume, 0.6f);
    AudioSource* music = ac().bgmAudio;

    engine().step(4.0);  // past the 3 s clip: looping keeps it going
    EXPECT_TRUE(music->isPlaying());

    ac().PlayBgm("jn");
    // The second track reuses the same source. Its old voice stops when the clip changes; a second
    // source would let both tracks sound together.
    EXPECT_EQ(ac().bgmAudio, music);
    EXPECT_EQ(sounding(), (std::multiset<std::string>{"Sources/bg_music/jn"}));
    EXPECT_EQ(ac().node().getComponents<AudioSource>().size(), 1u);
}

TEST_F(AudioControllerTest, PlayBgmWithoutANamePicksAStartUpTrack) {
    std::set<std::string> picked;
    // If both tracks are equally likely, 40 picks that miss one of them have a chance of 2 *
    // 0.5^40, about 2 in 10^12, so the random choice does not make the test unstable.
    for (int i = 0; i < 40; ++i) {
        ac().PlayBgm();
        picked.insert(plays().back().clip);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"Sources/bg_music/mh", "Sources/bg_music/jn"}));
}

TEST_F(AudioControllerTest, MusicSwitchOffStopsAndOnRestartsTheTrackAtTheStoredVolume) {
    ac().Sound(0.8f);
    // bgm_1 is not among bgmNames: a track given by name need not be a start-up track.
    ac().PlayBgm("bgm_1");
    engine().step(1.0);

    ac().MusicSwitch(false);
    EXPECT_FALSE(ac().MusicSwitch());
    EXPECT_EQ(engine().prefs().getString("musicswitch"), "false");
    // Switching off ends the voice itself; it does not just turn its volume down to 0.
    EXPECT_TRUE(sounding().empty());

    // A track asked for while the switch is off starts silent.
    ac().PlayBgm("bgm_1");
    EXPECT_FLOAT_EQ(plays().back().volume, 0.f);
    ac().MusicSwitch(false);
    engine().step(1.0);

    // With the records cleared, the one Play expected below can only come from switching on.
    device().clearRecords();
    ac().MusicSwitch(true);
    EXPECT_EQ(engine().prefs().getString("musicswitch"), "true");
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].clip, "Sources/bg_music/bgm_1");
    // The silent start above left the source at volume 0, so 0.8 here shows that switching on
    // reads the stored volume again.
    EXPECT_FLOAT_EQ(plays()[0].volume, 0.8f);
    EXPECT_TRUE(plays()[0].loop);
    EXPECT_NEAR(ac().bgmAudio->time(), 0.0, 1e-9);  // from the start
}

TEST_F(AudioControllerTest, MusicCallsBeforeAnyTrackMakeNoSource) {
    // The music source is made by the first PlayBgm, so bgmAudio is null here and each of these
    // calls has to cope with that without creating a source.
    ac().BGMPause();
    ac().BGMStop();
    ac().BGMReplay();
    ac().SetBgmVolume(0.2f);
    ac().MusicSwitch(false);
    ac().MusicSwitch(true);
    engine().step(0.1);
    EXPECT_EQ(ac().bgmAudio, nullptr);
    EXPECT_TRUE(ac().node().getComponents<AudioSource>().empty());
    EXPECT_TRUE(records().empty());
}

TEST_F(AudioControllerTest, PausedMusicHoldsItsPlace) {
    ac().PlayBgm("mh");
    engine().step(1.0);
    ac().BGMPause();
    // Read after the pause, so the position can be compared exactly: the next second must add
    // nothing to it.
    double at = ac().bgmAudio->time();
    engine().step(1.0);
    EXPECT_FALSE(ac().bgmAudio->isPlaying());
    EXPECT_DOUBLE_EQ(ac().bgmAudio->time(), at);
    EXPECT_EQ(recordsOf(Kind::Pause).size(), 1u);
}

TEST_F(AudioControllerTest, MissingTrackLeavesTheMusicSourceSilentWithoutAClip) {
    ac().PlayBgm("mh");
    // A failed load still replaces the clip: mh stops and the source is left with a null clip
    // instead of carrying on with the old track.
    ac().PlayBgm("no_such_track");
    ASSERT_NE(ac().bgmAudio, nullptr);
    EXPECT_EQ(ac().bgmAudio->clip(), nullptr);
    EXPECT_TRUE(sounding().empty());
    EXPECT_TRUE(log_.contains("no_such_track"));

    // Switching on restarts the current track, but the source has no clip now, so the only Play
    // record is still the one of mh.
    ac().MusicSwitch(true);
    EXPECT_EQ(plays().size(), 1u);
}

TEST_F(AudioControllerTest, EffectPlaysOnceFromTheEffectFolder) {
    ac().PlayEffect("short");
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].clip, "Sources/eff_music/short");
    EXPECT_FALSE(plays()[0].loop);
    ASSERT_EQ(ac().effectList.size(), 1u);
    EXPECT_EQ(ac().effectList[0]->clipName(), "short");
    // 0.3 s is past the end of the 0.25 s clip.
    engine().step(0.3);
    EXPECT_TRUE(sounding().empty());
}

TEST_F(AudioControllerTest, EffectVolumeMinusOneMeansTheStoredVolume) {
    // Only -1 falls back to the stored 0.4. Zero is a real volume and gives silence, and 1.5 is
    // cut down to 1.
    struct Case {
        float asked;
        float heard;
    } cases[] = {{-1.f, 0.4f}, {0.7f, 0.7f}, {0.f, 0.f}, {1.5f, 1.f}};
    ac().Sound(0.4f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ac().PlayEffect("long", false, c.asked);
        EXPECT_FLOAT_EQ(plays().back().volume, c.heard);
    }
}

TEST_F(AudioControllerTest, SoundSwitchOffPlaysNothingAndAddsNoSource) {
    ac().SoundSwitch(false);
    EXPECT_EQ(engine().prefs().getString("SoundSwitch"), "false");
    ac().PlayEffect("short");
    // With the switch off, even a missing name writes no error line, so the switch takes effect
    // before a missing clip would be reported.
    ac().PlayEffect("no_such_effect");
    EXPECT_TRUE(plays().empty());
    EXPECT_TRUE(ac().effectList.empty());
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(AudioControllerTest, SoundSwitchOffPausesEffectsThatStayPausedWhenItComesBack) {
    ac().PlayEffect("long");
    ac().PlayBgm("mh");
    ac().SoundSwitch(false);
    EXPECT_EQ(recordsOf(Kind::Pause).size(), 1u);  // the effect, not the music
    EXPECT_TRUE(ac().bgmAudio->isPlaying());

    ac().SoundSwitch(true);
    // Two seconds exceed the 1 s clip: had the effect resumed, it would have ended by now and
    // would no longer be paused.
    engine().step(2.0);
    EXPECT_TRUE(recordsOf(Kind::Resume).empty());
    EXPECT_FALSE(ac().effectList[0]->isPlaying());
    EXPECT_TRUE(ac().effectList[0]->isPaused());

    // A paused source is free for the next effect.
    ac().PlayEffect("short");
    EXPECT_EQ(ac().effectList.size(), 1u);
    EXPECT_EQ(ac().effectList[0]->clipName(), "short");
}

TEST_F(AudioControllerTest, EffectsInOneFrameTakeOneSourceEachAndFinishedSourcesAreReused) {
    // No frame passes between the calls. A source started a moment ago must already count as
    // playing, or the next call would take it and cut the sound off.
    ac().PlayEffect("short");
    ac().PlayEffect("short");
    ac().PlayEffect("short");
    ASSERT_EQ(ac().effectList.size(), 3u);
    for (AudioSource* s : ac().effectList) EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(sounding().size(), 3u);

    engine().step(0.3);
    // After 0.3 s all three 0.25 s clips are over. The new effect takes the first free source,
    // index 0, and the pool stays at three.
    ac().PlayEffect("long");
    ASSERT_EQ(ac().effectList.size(), 3u);
    EXPECT_TRUE(ac().effectList[0]->isPlaying());
    EXPECT_EQ(ac().effectList[0]->clipName(), "long");
    EXPECT_FALSE(ac().effectList[1]->isPlaying());
    EXPECT_FALSE(ac().effectList[2]->isPlaying());
}

TEST_F(AudioControllerTest, PoolGrowsOnlyWhenEverySourcePlays) {
    ac().PlayEffect("long");
    ac().PlayEffect("short");
    engine().step(0.3);  // the short one is over, the long one is not
    AudioSource* second = ac().effectList[1];

    // At 0.3 s source 0 still plays its 1 s clip, so the search passes it and takes the idle
    // source 1.
    ac().PlayEffect("short");
    ASSERT_EQ(ac().effectList.size(), 2u);
    EXPECT_TRUE(second->isPlaying());

    // Now both sources play, so a third is added. No music was started, so the node holds exactly
    // the three effect sources.
    ac().PlayEffect("short");
    ASSERT_EQ(ac().effectList.size(), 3u);
    EXPECT_EQ(ac().node().getComponents<AudioSource>().size(), 3u);
}

TEST_F(AudioControllerTest, MissingEffectWritesTheErrorLineAndPlaysNothing) {
    // An effect already sounding must survive the failed request that follows.
    ac().PlayEffect("long");
    ac().PlayEffect("majiang_99");
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines()[0], "PlayGameEffect is null:>>>>majiang_99");
    EXPECT_EQ(plays().size(), 1u);
    EXPECT_EQ(sounding(), (std::multiset<std::string>{"Sources/eff_music/long"}));
}

TEST_F(AudioControllerTest, StopAndPauseByNameTouchOnlySourcesWithThatClip) {
    struct Case {
        const char* what;
        std::function<void(AudioController&)> act;
        // The kind of device record that the action should leave behind.
        Kind recorded;
    } cases[] = {
        {"stop", [](AudioController& c) { c.StopGameEffect("lottery_zhuan"); }, Kind::Stop},
        {"pause", [](AudioController& c) { c.PauseEffect("lottery_zhuan"); }, Kind::Pause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh controller for each row starts with an empty effectList, so indices 0 to 2 match
        // the three calls below. The records are cleared after the reset, so that nothing recorded
        // by it is counted.
        Singletons::resetAll();
        device().clearRecords();
        ac().PlayEffect("lottery_zhuan");
        ac().PlayEffect("long");
        // Two sources hold the same clip, so the action must go through the whole list and not
        // stop at the first match: two records are expected.
        ac().PlayEffect("lottery_zhuan");
        c.act(ac());
        EXPECT_EQ(recordsOf(c.recorded).size(), 2u);
        EXPECT_FALSE(ac().effectList[0]->isPlaying());
        EXPECT_TRUE(ac().effectList[1]->isPlaying());
        EXPECT_FALSE(ac().effectList[2]->isPlaying());
    }
}

TEST_F(AudioControllerTest, PauseAllPausesEveryEffectButNotTheMusic) {
    ac().PlayBgm("mh");
    ac().PlayEffect("long");
    ac().PlayEffect("lottery_zhuan");
    ac().PauseAll();
    for (AudioSource* s : ac().effectList) EXPECT_TRUE(s->isPaused());
    EXPECT_TRUE(ac().bgmAudio->isPlaying());
}

TEST_F(AudioControllerTest, SoundSetsTheVolumeOfTheMusicAndEveryEffectSource) {
    ac().PlayBgm("mh");
    ac().PlayEffect("short");
    ac().PlayEffect("long");
    engine().step(0.3);  // one effect source is idle now
    ac().Sound(0.5f);

    // 0.5 is exact in both float and double, so the stored value can be compared strictly.
    EXPECT_DOUBLE_EQ(engine().prefs().getFloat("sound"), 0.5);
    EXPECT_FLOAT_EQ(ac().bgmAudio->volume(), 0.5f);
    for (AudioSource* s : ac().effectList) EXPECT_FLOAT_EQ(s->volume(), 0.5f);
    // The voices still sounding hear it at once.
    auto changes = recordsOf(Kind::Volume);
    // Music and the long effect make two records. The idle source takes the new volume as well,
    // but has no voice to tell the device about.
    ASSERT_EQ(changes.size(), 2u);
    for (auto& r : changes) EXPECT_FLOAT_EQ(r.volume, 0.5f);
}

TEST_F(AudioControllerTest, SoundChangeKeepsMusicSilentWhileItsSwitchIsOff) {
    ac().MusicSwitch(false);
    ac().PlayBgm("mh");
    // Passing the new volume straight to the music source would make a track audible that the
    // switch keeps silent.
    ac().Sound(0.5f);
    EXPECT_FLOAT_EQ(ac().bgmAudio->volume(), 0.f);
}

TEST_F(AudioControllerTest, SwitchesAndVolumeDefaultOnAndFull) {
    EXPECT_TRUE(ac().MusicSwitch());
    EXPECT_TRUE(ac().SoundSwitch());
    EXPECT_FLOAT_EQ(ac().Sound(), 1.f);
    // Reading a switch returns its default without writing it to the store.
    EXPECT_FALSE(engine().prefs().hasKey("musicswitch"));
}

TEST_F(AudioControllerTest, SwitchesAndVolumePersistAcrossAnEngineRestart) {
    ac().MusicSwitch(false);
    ac().SoundSwitch(false);
    ac().Sound(0.3f);

    // The singletons go first, while the engine that holds the controller's node still exists.
    Singletons::resetAll();
    // Without this reset the assignment below would construct the new engine while the old one is
    // still alive, with both using the same store.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(makeConfig());

    EXPECT_FALSE(ac().MusicSwitch());
    EXPECT_FALSE(ac().SoundSwitch());
    EXPECT_FLOAT_EQ(ac().Sound(), 0.3f);
    // The effects switch alone is turned on again; the music switch stays off and does not hold
    // the effect back.
    ac().SoundSwitch(true);
    ac().PlayEffect("short");
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_FLOAT_EQ(plays()[0].volume, 0.3f);
}

TEST_F(AudioControllerTest, SwitchTextsWrittenElsewhereReadInAnyCase) {
    // The texts true and false count in the letter cases listed. A text such as "0" is not taken
    // as off: it reads as on and leaves a log line that names the key.
    struct Case {
        const char* stored;
        bool on;
        bool warned;
    } cases[] = {
        {"true", true, false},  {"True", true, false}, {"false", false, false},
        {"False", false, false}, {"FALSE", false, false}, {"0", true, true},
        {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Cleared for each row, so a warning from one row cannot answer for the next.
        log_.clear();
        ASSERT_TRUE(engine().prefs().setString("musicswitch", c.stored));
        ASSERT_TRUE(engine().prefs().setString("SoundSwitch", c.stored));
        EXPECT_EQ(ac().MusicSwitch(), c.on);
        EXPECT_EQ(ac().SoundSwitch(), c.on);
        EXPECT_EQ(log_.contains("musicswitch"), c.warned);
    }
}

}  // namespace
