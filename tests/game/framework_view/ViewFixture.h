/*
 * Sets the stage for the view tests and records what the views do. SetUp clears shared state,
 * writes the skins, registers the view classes, starts the engine and then builds the canvas; the
 * order matters, as the engine is configured with the asset folder and the canvas needs a running
 * engine. Test views take their settings from nextPanel() and append their callbacks to journal(),
 * which tests search with contains() and countOf(). Journal, settings, registry and singletons
 * belong to the process, not to a test, so SetUp puts them into a known state.
 */
#pragma once
// Shared scene of the view tests: a headless engine whose 1080 x 1920 surface equals the design
// size (one canvas unit is one pixel, canvas (0, 0) the screen centre), a screen-space "Canvas",
// an asset folder of its own with sample skins written by the fixture (plus the game's panel
// mask and click sound), the test view classes registered under real panel and scene names, and
// pointer helpers through the engine's real input path.
//
// Sample panel skin ("Panel/<name>", for each name in kSkinnedPanels):
//   <name>            full-size root without a graphic (clicks outside BG reach the mask)
//     BG              800 x 1000 image at the centre
//       Title         text
//       Btn_Close     image + plain Button at (300, 400) of BG
//       Btn_Music     image only, at (-300, 400)
//       Btn_Ex        image + ButtonEx, at (0, -400)
//       Btn_Hidden    inactive image
// A panel name registered without a skin file: Panel_Gold. Without a class: Panel_Share.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/SceneBase.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "tests/support/EngineFixture.h"

namespace viewtest {

using engine::Node;
using engine::PointerButton;
using engine::Vec2;
using engine::Vec3;

// What the test views did, in order ("Panel_Setting:OnShowed", "Panel_Setting:click:Btn_Close").
inline std::vector<std::string>& journal() {
    // A static inside an inline function is one object for the whole program, so the views and the
    // tests in different source files share the same journal.
    static std::vector<std::string> j;
    return j;
}

// Settings the next test panel takes in OnInitFront.
struct PanelSettings {
    // With these defaults a panel opens and closes without a transition and a click on its mask
    // does not close it.
    PanelShowStyle style = PanelShowStyle::Nomal;
    PanelMaskSytle mask = PanelMaskSytle::None;
    // In seconds; the tests step 0.55 or 0.6 s to get past it.
    float duration = 0.5f;
};
// Reading the settings does not reset them: they hold for every later panel until a test changes
// them or SetUp restores the defaults.
inline PanelSettings& nextPanel() {
    static PanelSettings s;
    return s;
}

class TestPanel : public PanelBase {
public:
    void OnInitFront() override {
        PanelBase::OnInitFront();
        UseDialogDefaults(type());
        // The settings are applied after the dialog defaults, so the test's choice of style, mask
        // and duration wins.
        showStyle(nextPanel().style);
        maskStyle(nextPanel().mask);
        openDuration(nextPanel().duration);
        note("OnInitFront");
    }
    void OnInit(const ParamList& args) override {
        // Noted before the base runs, so this entry comes ahead of anything the base call may add
        // to the journal.
        note("OnInit");
        PanelBase::OnInit(args);
    }
    void OnShowed() override {
        note("OnShowed");
        PanelBase::OnShowed();
    }
    // The base is not called, so clicks on test panels leave a journal entry and play no sound.
    void OnClick(Node& target) override { note("click:" + target.name()); }
    void onRightClick(Node& target) override { note("right:" + target.name()); }
    // Entries have the form "<panel name>:<what>", the exact text that contains() and countOf()
    // compare.
    void note(const std::string& what) { journal().push_back(std::string(PanelNameText(type())) + ":" + what); }
};

class TestScene : public SceneBase {
public:
    void OnInitFront() override {
        SceneBase::OnInitFront();
        // The path follows the scene's registered name and has to match the "Scene/<name>.json"
        // files from WriteAssets.
        mainSkinPath = "Scene/" + std::string(SceneNameText(type()));
        note("OnInitFront");
    }
    void OnResetArgs(const ParamList& args) override {
        note("OnResetArgs");
        SceneBase::OnResetArgs(args);
    }
    void OnShowing() override { note("OnShowing"); }
    void OnShowed() override { note("OnShowed"); }
    void OnHiding() override {
        note("OnHiding");
        SceneBase::OnHiding();
    }
    void OnHided() override { note("OnHided"); }
    void note(const std::string& what) { journal().push_back(std::string(SceneNameText(type())) + ":" + what); }
};

// Drives both the class registration and the skin files, so a name added here gets the two
// together.
inline const std::vector<PanelName> kSkinnedPanels = {PanelName::Panel_Setting, PanelName::Panel_Win,
                                                      PanelName::Panel_Fail,    PanelName::Panel_Level_Up,
                                                      PanelName::Panel_Update,  PanelName::Panel_WithDraw,
                                                      PanelName::Panel_RedBag};

class ViewScene : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        // assets_ is a member of the fixture and exists before SetUp runs, so its path is ready
        // when the configuration is built.
        c.assetDir = assets_.str();
        return c;
    }

    void SetUp() override {
        // Clears managers a previous test may have left behind, before anything new is created.
        Singletons::resetAll();
        journal().clear();
        nextPanel() = {};
        WriteAssets();
        for (PanelName name : kSkinnedPanels) ViewRegistry::RegisterPanel<TestPanel>(name);
        // Registered apart from the list above, so it has a class but gets no skin file.
        ViewRegistry::RegisterPanel<TestPanel>(PanelName::Panel_Gold);
        // The registry is shared by the whole process, so the name is taken out explicitly instead
        // of being assumed absent.
        ViewRegistry::UnregisterPanel(PanelName::Panel_Share);
        for (SceneName name : {SceneName::Scene_Loading, SceneName::Scene_Main, SceneName::Scene_Map})
            ViewRegistry::RegisterScene<TestScene>(name);
        EngineTest::SetUp();
        // Needs the engine's resources, hence after the base SetUp, and has to come before a skin
        // containing a ButtonEx is loaded.
        WidgetReaders::EnsureRegistered(engine().resources());
        canvas_ = &engine().createNode("Canvas");
        // The same layer number that the sample skins write for their nodes.
        canvas_->setLayer(5);
        canvas_->addComponent<engine::ui::RectTransform>();
        canvas_->addComponent<engine::ui::Canvas>();
        frame();
    }
    void TearDown() override {
        // The managers hold pointers to nodes in the engine, so they are reset while it still
        // exists.
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    Node& canvas() { return *canvas_; }
    PanelMgr& panels() { return PanelMgr::Instance(); }
    // The cast is not checked: it holds for names registered with TestPanel, as SetUp does. A
    // panel that is not open gives null.
    TestPanel* open(PanelName name) { return static_cast<TestPanel*>(PanelMgr::Instance().Find(name)); }

    // Screen pixels (y down) of the centre of a node's rect.
    static Vec2 screenCentre(const Node& n) {
        Vec2 c[4];
        n.getComponent<engine::ui::RectTransform>()->screenCorners(c);
        // Averages two opposite corners. Btn_Close, 300 to the right of the centre, comes out at
        // 540 + 300 = 840 pixels across.
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }

    void frame(int n = 1) { engine().stepFrames(n); }
    // Takes a point in screen pixels. Move, press and release each get a frame of their own, so
    // the pointer has arrived before the press and the button is held for a frame before the
    // release.
    void click(Vec2 at, PointerButton b = PointerButton::Left) {
        engine().input().simulatePointerMove(at);
        frame();
        engine().input().simulatePointerDown(at, b);
        frame();
        engine().input().simulatePointerUp(at, b);
        frame();
    }

    // Compares whole entries, so "Panel_Setting:OnInit" does not match
    // "Panel_Setting:OnInitFront".
    bool contains(const std::string& entry) const {
        for (const std::string& j : journal())
            if (j == entry) return true;
        return false;
    }
    int countOf(const std::string& entry) const {
        int n = 0;
        for (const std::string& j : journal()) n += j == entry ? 1 : 0;
        return n;
    }

    void WriteFile(const std::string& rel, const std::string& text) {
        auto path = assets_.path() / rel;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before anything reads it.
        std::ofstream(path) << text;
    }

    static std::string PanelSkin(const std::string& name) {
        // extra is spliced in straight after the Image component, so it must be empty or start
        // with a comma; otherwise the JSON breaks.
        auto image = [](const char* n, int x, int y, int w, int h, const char* extra, bool active = true) {
            return std::string("{\"name\": \"") + n + "\", \"layer\": 5, \"active\": " + (active ? "true" : "false") +
                   ", \"components\": [{\"type\": \"RectTransform\", \"sizeDelta\": [" + std::to_string(w) + ", " +
                   std::to_string(h) + "], \"anchoredPosition\": [" + std::to_string(x) + ", " + std::to_string(y) +
                   "]}, {\"type\": \"Image\", \"color\": \"#FFFFFF\"}" + extra + "]}";
        };
        // The offsets keep the controls apart and inside BG. Btn_Close, 120 wide at 300, covers
        // 240 to 360 across, within BG's half width of 400.
        return "{\"name\": \"" + name +
               "\", \"layer\": 5, \"components\": [{\"type\": \"RectTransform\", \"sizeDelta\": [1080, 1920]}],"
               " \"children\": [{\"name\": \"BG\", \"layer\": 5, \"components\": [{\"type\": \"RectTransform\","
               " \"sizeDelta\": [800, 1000]}, {\"type\": \"Image\", \"color\": \"#F0E0C0\"}], \"children\": [" +
               "{\"name\": \"Title\", \"layer\": 5, \"components\": [{\"type\": \"RectTransform\"}, {\"type\": \"Text\","
               " \"text\": \"设置\"}]}, " +
               image("Btn_Close", 300, 400, 120, 120, ", {\"type\": \"Button\"}") + ", " +
               image("Btn_Music", -300, 400, 120, 120, "") + ", " +
               image("Btn_Ex", 0, -400, 200, 120, ", {\"type\": \"ButtonEx\"}") + ", " +
               image("Btn_Hidden", 0, 0, 100, 100, "", false) + "]}]}";
    }

    void WriteAssets() {
        for (PanelName name : kSkinnedPanels) {
            const std::string n(PanelNameText(name));
            WriteFile("Panel/" + n + ".json", PanelSkin(n));
        }
        // The root gets no size here, so the 1080 x 1920 that the scene test reads does not come
        // from this file.
        for (const char* scene : {"Scene_Loading", "Scene_Main", "Scene_Map"})
            WriteFile(std::string("Scene/") + scene + ".json",
                      std::string("{\"name\": \"") + scene +
                          "\", \"layer\": 5, \"components\": [{\"type\": \"RectTransform\"}],"
                          " \"children\": [{\"name\": \"Btn_Start\", \"layer\": 5, \"components\":"
                          " [{\"type\": \"RectTransform\"}, {\"type\": \"Image\"}]}]}");
        // The mask and the click sound are the game's real assets, so the mask's colour and size
        // are tested as shipped. If either file is missing, copy_file throws and SetUp fails.
        const std::filesystem::path game = SHOPLINK_DEFAULT_ASSET_DIR;
        std::filesystem::create_directories(assets_.path() / "Panel");
        // copy_file does not create folders, so both targets have to exist first.
        std::filesystem::create_directories(assets_.path() / "Sources/eff_music");
        std::filesystem::copy_file(game / "Panel/PanelMask.json", assets_.path() / "Panel/PanelMask.json");
        std::filesystem::copy_file(game / "Sources/eff_music/click.wav", assets_.path() / "Sources/eff_music/click.wav");
    }

    // googletest builds a new fixture object for each test, so each one writes into its own folder
    // and the copies never meet an existing file.
    testsupport::TempDir assets_;

private:
    Node* canvas_ = nullptr;
};

}  // namespace viewtest
