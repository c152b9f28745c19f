// The shipped sounds: every effect and track the game asks for is a readable clip of a sensible
// length in the real asset folder, and no two of them are the same file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "engine/res/Resources.h"
#include "tests/support/EngineFixture.h"

namespace {

// Checks the audio files in the asset folder against a list of names kept here. shippedSounds()
// pairs each path with the range its duration may lie in, and both tests walk that list: one loads
// every clip and checks its length, the other compares the raw bytes of the files. A sound missing
// from the list is not checked, so the list has to grow with the game.
struct Sound {
    std::string path;
    double minSeconds;
    double maxSeconds;
};

std::vector<Sound> shippedSounds() {
    std::vector<std::string> effects = {
        "click",         "link",          "bao",           "zha",           "oneline",        "Cross",
        "threeline",     "comb_3",        "comb_4",        "comb_5",        "comb_lots",      "great",
        "awesome",       "excellent",     "great_partner", "awesome_partner", "excellent_partner",
        "taskjian",      "taskok",        "hula",          "money",         "level_up",       "lottery_show1",
        "lottery_zhuan", "lottery_stop1",
    };
    // Adds majiang_1 to majiang_12; both ends are included.
    for (int kind = 1; kind <= 12; ++kind) effects.push_back("majiang_" + std::to_string(kind));
    std::vector<std::string> music = {"mh", "jn"};
    for (int shop = 1; shop <= 8; ++shop) music.push_back("bgm_" + std::to_string(shop));

    std::vector<Sound> out;
    // The paths carry no file ending. Effects must last 0.05 to 1.5 s and music 8 to 20 s.
    for (auto& e : effects) out.push_back({"Sources/eff_music/" + e, 0.05, 1.5});
    for (auto& m : music) out.push_back({"Sources/bg_music/" + m, 8.0, 20.0});
    return out;
}

class SoundAssetsTest : public testsupport::EngineTest {};

TEST_F(SoundAssetsTest, EveryNamedSoundIsAClipOfItsKindsLength) {
    for (const Sound& s : shippedSounds()) {
        SCOPED_TRACE(s.path);
        auto clip = engine().resources().loadAudio(s.path);
        // Stops the test here, because the next lines use the clip.
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->duration(), s.minSeconds);
        EXPECT_LE(clip->duration(), s.maxSeconds);
    }
    // Loading must not log anything at all, not even an info line. The message is built only on
    // failure, so front() is not called on an empty list.
    EXPECT_TRUE(log_.records().empty()) << log_.records().front().line;
}

TEST_F(SoundAssetsTest, NoTwoSoundsAreTheSameFile) {
    std::map<std::size_t, std::string> byContent;
    for (const Sound& s : shippedSounds()) {
        auto file = engine().resources().locate(s.path, {".wav", ".ogg"});
        ASSERT_FALSE(file.empty()) << s.path;
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The key is a hash of the whole content. emplace leaves an existing entry as it is, so on
        // a match it->second names the earlier sound with the same bytes.
        auto [it, fresh] = byContent.emplace(std::hash<std::string>{}(bytes), s.path);
        EXPECT_TRUE(fresh) << s.path << " is a copy of " << it->second;
    }
}

}  // namespace
