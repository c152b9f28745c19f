#pragma once
// The update dialog: the server's notice, a download of the new package with its progress and
// the install through the host. Its close button quits below the forced version, closes (and
// calls the callback) below the latest one, and does nothing otherwise. Opening it does not
// pause the board.
//
// The callback is the first panel argument (a std::function<void()>) or the callable of
// ShowPanel(name, ac), called with 0.

#include <functional>

#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

class Panel_Update : public PanelBase {
public:
    static constexpr const char* kApkSuffix = ".apk";

    std::string_view typeName() const override { return "Panel_Update"; }

    engine::ui::Text* txt_title = nullptr;
    engine::ui::Text* txt_des = nullptr;
    engine::ui::Text* txt_pro = nullptr;
    engine::Node* trs_pro = nullptr;
    engine::Node* Btn_Levelup = nullptr;
    engine::Node* Btn_Close = nullptr;
    engine::ui::Image* img_pro = nullptr;
    std::function<void()> callback;

    void OnInitFront() override;
    void OnInit(const ParamList& args) override;
    void OnShowing() override;
    void OnClick(engine::Node& target) override;
    void Close() override;

    // "12.34%" for 0.1234.
    static std::string ProgressText(float p);
    void ShowProgress(float p);

protected:
    void DynamicMembers(DynamicLoad& d) override;
    // The way out; a skin without it counts as no skin.
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }

private:
    void StartDownload();
};
