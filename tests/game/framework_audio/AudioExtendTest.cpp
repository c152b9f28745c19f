// AudioExtend and AudioEventDriver: sources attached to scene objects under the two scene-sound
// switches, clips by name, and playback reported frame by frame.

#include "game/framework/audio/AudioExtend.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/res/Resources.h"
#include "engine/store/Prefs.h"
#include "game/framework/audio/AudioEventDriver.h"
#include "game/framework/audio/AudioSource.h"
#include "tests/game/framework_audio/AudioTestSupport.h"

namespace {

// Tests helpers that put an AudioSource on a scene node and a driver that watches a source and
// calls back. SetClip, OnUpdate and OnComplete return the source, so fetching it, giving it a clip
// and adding callbacks can be nested in one expression. Two switches in the preferences store
// decide whether a fetched source is muted. The driver reports as frames run, so the tests step
// short of or past the clip's length to choose the outcome.
class AudioExtendTest : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The engine is needed to make the node, so the base SetUp has to run first.
        node_ = &engine().createNode("Coin");
    }
    engine::Node& node() { return *node_; }

    // Points at a node made through the engine; the fixture does not own it.
    engine::Node* node_ = nullptr;
};

TEST_F(AudioExtendTest, GetAudioAddsOneSourceMutedByTheMatchingSwitch) {
    struct Case {
        bool isbg;
        bool bgOn;
        bool soundOn;
        // The mute follows one switch: bgOn for a background source, soundOn otherwise. Row three
        // has the sound switch off, yet its background source stays audible.
        bool muted;
    } cases[] = {
        {true, true, true, false},  {true, false, true, true},   {true, true, false, false},
        {false, true, true, false}, {false, true, false, true}, {false, false, true, false},
    };
    // The rows share one node, so GetAudio must set the mute again on the source it finds there:
    // row one leaves it audible and row two must silence it.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bg source " << c.isbg << ", BgSource " << c.bgOn << ", soundSource "
                                          << c.soundOn);
        AudioExtend::isOpenBg(c.bgOn);
        AudioExtend::isOpenSound(c.soundOn);
        AudioSource& s = AudioExtend::GetAudio(node(), c.isbg);
        EXPECT_EQ(&AudioExtend::GetAudio(node(), c.isbg), &s);
        EXPECT_EQ(node().getComponents<AudioSource>().size(), 1u);
        EXPECT_EQ(s.mute(), c.muted);
    }
    // Left by the last row: the background switch off, the sound switch on, both stored as text.
    EXPECT_EQ(engine().prefs().getString("BgSource"), "false");
    EXPECT_EQ(engine().prefs().getString("soundSource"), "true");
}

TEST_F(AudioExtendTest, SwitchesDefaultOn) {
    EXPECT_TRUE(AudioExtend::isOpenBg());
    EXPECT_TRUE(AudioExtend::isOpenSound());
}

TEST_F(AudioExtendTest, GetAudioOfAComponentUsesItsNode) {
    AudioSource& first = AudioExtend::GetAudio(node(), false);
    // The source is itself a component, so the call goes through its node and finds the same
    // source again.
    EXPECT_EQ(&AudioExtend::GetAudio(first, false), &first);
}

TEST_F(AudioExtendTest, SetClipKeepsTheClipWhenTheNewOneIsMissing) {
    AudioSource& s = AudioExtend::GetAudio(node(), false);
    EXPECT_EQ(&AudioExtend::SetClip(s, std::string("long")), &s);
    EXPECT_EQ(s.clip(), engine().resources().loadAudio("Sources/eff_music/long"));

    // A null clip and a name that cannot be loaded both leave the long clip in place; the failed
    // load is logged.
    AudioExtend::SetClip(s, std::shared_ptr<engine::AudioClip>());
    EXPECT_EQ(s.clipName(), "long");
    AudioExtend::SetClip(s, std::string("no_such_effect"));
    EXPECT_EQ(s.clipName(), "long");
    EXPECT_TRUE(log_.contains("Sources/eff_music/no_such_effect"));
}

TEST_F(AudioExtendTest, EventDriverIsOnePerNode) {
    AudioSource& s = AudioExtend::GetAudio(node(), false);
    AudioEventDriver& d = AudioExtend::GetEventDriver(s);
    EXPECT_EQ(&AudioExtend::GetEventDriver(s), &d);
    EXPECT_EQ(&d.node(), &node());
    // Fetching the driver does not tie it to the source yet; registering a callback does.
    EXPECT_EQ(d.source(), nullptr);
    EXPECT_EQ(&AudioExtend::OnUpdate(s, [](float, float) {}), &s);
    EXPECT_EQ(d.source(), &s);
}

TEST_F(AudioExtendTest, DriverReportsProgressWhilePlayingAndCompletesOnceAtTheEnd) {
    std::vector<std::pair<float, float>> progress;
    int completed = 0;
    // Works from the inside out: fetch the source, set the 1 s clip, then add the progress and the
    // completion callback. The callbacks hold references to the locals above.
    AudioSource& s = AudioExtend::OnComplete(
        AudioExtend::OnUpdate(AudioExtend::SetClip(AudioExtend::GetAudio(node(), false), std::string("long")),
                              [&](float pct, float time) { progress.emplace_back(pct, time); }),
        [&] { ++completed; });
    engine().step(0.5);
    EXPECT_TRUE(progress.empty());  // nothing plays yet

    s.play();
    engine().step(0.5);
    ASSERT_FALSE(progress.empty());
    EXPECT_NEAR(progress.back().second, 0.5f, 1e-4);
    // Half a second into the 1 s clip, the time and the fraction are both 0.5.
    EXPECT_NEAR(progress.back().first, 0.5f, 1e-4);
    // Strictly rising times mean that no position is reported twice.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].second, progress[i - 1].second);
    EXPECT_EQ(completed, 0);

    // 0.5 + 0.55 = 1.05 s passes the end of the clip.
    engine().step(0.55);
    EXPECT_EQ(completed, 1);
    // Progress stops short of 1 and the end comes through the completion callback alone, so code
    // waiting for a fraction of 1 would miss it.
    EXPECT_LT(progress.back().first, 1.f);
    std::size_t reported = progress.size();
    engine().step(0.5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(progress.size(), reported);

    // A second playthrough completes again.
    s.play();
    engine().step(1.1);
    EXPECT_EQ(completed, 2);
}

TEST_F(AudioExtendTest, DriverDoesNotCompleteAPlaythroughThatNeverReachesItsEnd) {
    struct Case {
        const char* what;
        bool loop;
        void (*interrupt)(AudioSource&);
    } cases[] = {
        {"stopped", false, [](AudioSource& s) { s.stop(); }},
        {"paused", false, [](AudioSource& s) { s.pause(); }},
        {"clip replaced", false,
         [](AudioSource& s) { s.setClip(engine::NullAudioDevice::makeClip("other", 0.1)); }},
        {"looping", true, [](AudioSource&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has its own node, so no driver from an earlier row can add to the count.
        engine::Node& n = engine().createNode(c.what);
        int completed = 0;
        AudioSource& s = AudioExtend::OnComplete(AudioExtend::SetClip(AudioExtend::GetAudio(n, false), std::string("short")),
                                                 [&] { ++completed; });
        s.setLoop(c.loop);
        s.play();
        // 0.1 s is inside the 0.25 s clip, so the interruption comes midway. The further second
        // would be enough to finish it, and takes the looping case past its end four times.
        engine().step(0.1);
        c.interrupt(s);
        engine().step(1.0);
        EXPECT_EQ(completed, 0);
        // The callback refers to a local of this loop pass, so the node and its driver must be
        // gone before the pass ends.
        n.destroy();
        engine().stepFrames(1);
    }
}

TEST_F(AudioExtendTest, DriverStaysQuietOnceItsSourceIsGone) {
    int calls = 0;
    AudioSource& s = AudioExtend::SetClip(AudioExtend::GetAudio(node(), false), std::string("short"));
    AudioExtend::OnUpdate(s, [&](float, float) { ++calls; });
    AudioExtend::OnComplete(s, [&] { ++calls; });
    s.play();
    // Fetched while the source still exists, because the call takes the source. Destroying the
    // source removes that component alone; the node and the driver stay, so d can still be used
    // below.
    AudioEventDriver& d = AudioExtend::GetEventDriver(s);
    s.destroy();
    engine().step(0.5);
    EXPECT_EQ(d.source(), nullptr);
    // No frame ran between play() and destroy(), so not even one progress report is due.
    EXPECT_EQ(calls, 0);
}

}  // namespace
