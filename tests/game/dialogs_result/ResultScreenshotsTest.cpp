// Pictures of each result dialog over a running level, drawn by the software renderer and
// written under the current directory (result_<dialog>.png) for a person to look at; the skins
// load without warnings and carry every part the dialogs look up.

#include <filesystem>

#include "tests/game/dialogs_result/ResultFixture.h"

namespace resulttest {
namespace {

class ResultScreenshots : public ResultTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = ResultTest::makeConfig();
        c.drawFrames = true;
        c.frameStep = 1.0 / 10.0;  // each frame is drawn in full: few, coarse frames
        return c;
    }
};

TEST_F(ResultScreenshots, EachDialogDrawsOverTheLevel) {
    struct Shot {
        PanelName dialog;
        ParamList args;
        double settle;  // seconds of its animation before the picture
    };
    const Shot shots[] = {
        {PanelName::Panel_Level_Up, {12}, 0.9},
        {PanelName::Panel_Win, {15}, 0.2},
        {PanelName::Panel_Fail, {}, 2.2},
        {PanelName::Panel_Complete, {}, 0.2},
    };
    for (const Shot& s : shots) {
        const std::string name(PanelNameText(s.dialog));
        SCOPED_TRACE(name);
        Enter(1, 2);
        engine().step(2);
        PM::Instance().appendPanel(s.dialog, s.args);
        ASSERT_NE(WaitFor(s.dialog), nullptr);
        engine().step(s.settle);
        const std::string path = "result_" + name + ".png";
        std::filesystem::remove(path);
        ASSERT_TRUE(engine().screenshot(path));
        EXPECT_GT(std::filesystem::file_size(path), 10000u);
        for (const engine::LogRecord& r : log_.records()) {
            if (r.level != engine::LogLevel::Info) {
                EXPECT_EQ(r.line.find("Panel/" + name), std::string::npos) << "the skin loads clean: " << r.line;
            }
        }
        for (const engine::LogRecord& r : log_.records())
            EXPECT_EQ(r.line.find("查找物体失败"), std::string::npos) << "every named part is there: " << r.line;
        PanelMgr::Instance().DestroyPanel(s.dialog);
        PM::Instance().mAppendPanel.clear();
    }
}

}  // namespace
}  // namespace resulttest
