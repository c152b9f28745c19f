// SoundBase placed in scenes: one surviving instance, volumes that follow the store's older
// switches every frame, and its ways of playing assigned clips, some of them later.

#include "game/framework/audio/SoundBase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/store/Prefs.h"
#include "game/framework/audio/AudioSource.h"
#include "tests/game/framework_audio/AudioTestSupport.h"

namespace {

using engine::NullAudioDevice;

// Builds SoundBase players as a scene would and follows what they send to the null device. The
// first player becomes Instance() and sits on a persistent node; later ones remove themselves, so
// the one from SetUp is the instance until a test destroys it. Clips are made in memory with known
// lengths instead of being loaded. The volumes follow two text switches in the preferences store
// frame by frame, so a changed switch is heard after the next frame.
class SoundBaseTest : public audiotest::AudioTest {
protected:
    void SetUp() override {
        // Resets the singletons, so the player placed next is the first one and becomes the
        // instance.
        AudioTest::SetUp();
        player_ = &place("Sound");
    }
    // A player as a scene holds it: clips assigned, child "bgm".
    SoundBase& place(const std::string& name, bool withBgmChild = true) {
        engine::Node& n = engine().createNode(name);
        // The child has to exist before the component is added, because the player looks for it at
        // that moment.
        if (withBgmChild) n.createChild("bgm");
        auto& sb = n.addComponent<SoundBase>();
        sb.commonBgm = NullAudioDevice::makeClip("common", 5);
        sb.fightBgm = NullAudioDevice::makeClip("fight", 5);
        sb.bossBgm = NullAudioDevice::makeClip("boss", 5);
        sb.dazi = NullAudioDevice::makeClip("dazi", 0.1);
        for (const char* c : {"tap1", "tap2", "tap3"}) sb.clicks.push_back(NullAudioDevice::makeClip(c, 0.1));
        return sb;
    }
    SoundBase& sb() { return *player_; }
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (auto& r : plays()) out.push_back(r.clip);
        return out;
    }

    // Not valid any more once a test has destroyed the player's node.
    SoundBase* player_ = nullptr;
};

TEST_F(SoundBaseTest, FirstPlayerStaysAcrossScenesAndLaterOnesRemoveThemselves) {
    EXPECT_EQ(SoundBase::Instance(), &sb());
    // The second player is created while the new scene is being built, with the first one still
    // alive on its persistent node.
    engine().registerScene("Shop", [this](engine::Node&) { place("SoundAgain"); });
    engine().loadScene("Shop");
    // The surplus player is gone once this frame has run.
    engine().stepFrames(1);

    EXPECT_EQ(SoundBase::Instance(), &sb());
    EXPECT_TRUE(sb().node().persistent());
    EXPECT_EQ(engine().findObject("SoundAgain"), nullptr);
    EXPECT_EQ(engine().findObject("Sound"), &sb().node());
}

TEST_F(SoundBaseTest, TakesItsOwnSourceAndTheOneOnChildBgm) {
    // No frame has run yet: both sources are set as soon as the component is added.
    ASSERT_NE(sb().audioSource, nullptr);
    ASSERT_NE(sb().bgmAS, nullptr);
    EXPECT_EQ(&sb().audioSource->node(), &sb().node());
    EXPECT_EQ(&sb().bgmAS->node(), sb().node().find("bgm"));
}

TEST_F(SoundBaseTest, MissingBgmChildIsMadeAndReported) {
    // The fixture's player has to go first, or the lone one would count as a later player and
    // remove itself.
    sb().node().destroy();
    Singletons::resetAll();
    engine().stepFrames(1);
    SoundBase& lone = place("Lone", false);
    ASSERT_NE(lone.bgmAS, nullptr);
    EXPECT_EQ(&lone.bgmAS->node(), lone.node().find("bgm"));
    EXPECT_TRUE(log_.contains("\"bgm\""));
}

TEST_F(SoundBaseTest, VolumesFollowTheStoreSwitchesEveryFrame) {
    struct Case {
        const char* bgm;
        const char* sound;
        float bgmVolume;
        float soundVolume;
    } cases[] = {
        {"true", "true", 1, 1},
        {"false", "true", 0, 1},
        {"true", "false", 1, 0},
        {"False", "False", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bgm) + "/" + c.sound);
        ASSERT_TRUE(engine().prefs().setString("key_bgm_pqz", c.bgm));
        ASSERT_TRUE(engine().prefs().setString("key_sound_pqz", c.sound));
        // The switches are read as frames run, so the new texts show in the volumes after this
        // one. Rows two and three show that each switch moves its own source and leaves the other
        // alone.
        engine().stepFrames(1);
        EXPECT_FLOAT_EQ(sb().bgmAS->volume(), c.bgmVolume);
        EXPECT_FLOAT_EQ(sb().audioSource->volume(), c.soundVolume);
    }
}

TEST_F(SoundBaseTest, PlaySoundPlaysOnceAndSoundsOverlap) {
    sb().PlaySound(sb().dazi);
    sb().PlaySound(sb().clicks[0]);
    auto p = plays();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].clip, "dazi");
    EXPECT_FALSE(p[0].loop);
    // The second sound did not cut off the first: no frame has passed, so both 0.1 s clips still
    // sound.
    EXPECT_TRUE(device().isPlaying(p[0].voice));
    EXPECT_TRUE(device().isPlaying(p[1].voice));

    // Its sound switch off silences what already plays.
    ASSERT_TRUE(engine().prefs().setString("key_sound_pqz", "false"));
    engine().stepFrames(1);
    EXPECT_FLOAT_EQ(recordsOf(audiotest::Kind::Volume).back().volume, 0.f);
}

TEST_F(SoundBaseTest, CutBgmSoundPlaysTheClipOfThatTypeOnTheBgmSource) {
    struct Case {
        SoundBase::bgmType type;
        const char* clip;
    } cases[] = {
        {SoundBase::bgmType::fightBgm, "fight"},
        {SoundBase::bgmType::bossBgm, "boss"},
        {SoundBase::bgmType::commonBgm, "common"},
    };
    // No frame passes between the rows, so each cut after the first finds a 5 s clip still
    // playing: three plays, two stops.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        sb().cutBgmSound(c.type);
        EXPECT_EQ(plays().back().clip, c.clip);
        EXPECT_FALSE(plays().back().loop);
        EXPECT_EQ(sb().bgmAS->clipName(), c.clip);
        EXPECT_TRUE(sb().bgmAS->isPlaying());
    }
    // Each replaced the one before.
    EXPECT_EQ(recordsOf(audiotest::Kind::Stop).size(), 2u);
}

TEST_F(SoundBaseTest, PlaySoundsRandomPicksAmongTheGivenClipsOnTheFirstPlayer) {
    // This player is on its way out, but no frame runs here, so the reference stays usable. Its
    // call is carried out by the first player.
    SoundBase& other = place("SoundAgain");
    std::set<std::string> picked;
    // If the picks are even, the chance that 40 of them miss one of the three clips is about 3 *
    // (2/3)^40, or 3 in 10 million.
    for (int i = 0; i < 40; ++i) other.PlaySoundsRandom(sb().clicks);
    for (auto& c : played()) picked.insert(c);
    EXPECT_EQ(picked, (std::set<std::string>{"tap1", "tap2", "tap3"}));

    device().clearRecords();
    // With an empty list there is nothing to pick from, and the call must return without playing.
    sb().PlaySoundsRandom({});
    EXPECT_TRUE(plays().empty());
}

TEST_F(SoundBaseTest, DelayedSoundsWaitTheirTime) {
    sb().PlaySoundWithTimeCro(sb().dazi, 0.5);
    // 0.48 s is just short of the 0.5 s delay and 0.52 s just past it, which leaves room for the
    // length of a frame.
    engine().step(0.48);
    EXPECT_TRUE(plays().empty());
    engine().step(0.04);
    EXPECT_EQ(played(), (std::vector<std::string>{"dazi"}));

    device().clearRecords();
    // The first clip plays at once and the second after 0.3 s: still missing at 0.28 s, there at
    // 0.32 s.
    sb().dianjiPlayer(sb().clicks[0], sb().clicks[1], 0.3);
    EXPECT_EQ(played(), (std::vector<std::string>{"tap1"}));
    engine().step(0.28);
    EXPECT_EQ(played(), (std::vector<std::string>{"tap1"}));
    engine().step(0.04);
    EXPECT_EQ(played(), (std::vector<std::string>{"tap1", "tap2"}));
}

TEST_F(SoundBaseTest, DelayedSoundIsDroppedWithThePlayer) {
    struct Case {
        const char* what;
        void (*end)(SoundBase&);
    } cases[] = {
        {"node destroyed", [](SoundBase& p) { p.node().destroy(); }},
        {"player removed from its node", [](SoundBase& p) { p.destroy(); }},
    };
    // Frees the place of the instance. No frame follows, so a player placed right after must be
    // able to take it at once, as the check in the loop requires.
    sb().node().destroy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundBase& p = place(c.what);
        ASSERT_EQ(SoundBase::Instance(), &p);
        p.PlaySoundWithTimeCro(p.dazi, 0.2);
        c.end(p);
        // Well past the 0.2 s delay, so a sound still waiting would have played by now.
        engine().step(0.5);
        EXPECT_TRUE(plays().empty());
    }
}

}  // namespace
