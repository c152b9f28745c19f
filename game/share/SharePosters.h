#pragma once
// The scene objects that draw invitation QR codes onto posters and hand them to the host:
// SharePopNew (the invitation screen's carousel pages), ShareManage (the home poster and the
// home screen's share entry) and SharePop (the earlier pop-up with a copyable link).

#include <functional>
#include <map>
#include <string>

#include "engine/render/Image.h"
#include "game/framework/util/SingletonPlaced.h"
#include "game/share/ShareUtil.h"

namespace engine {
class Node;
namespace ui {
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

enum class WxType { PYQ = 0, WX = 1 };

class SharePopNew : public SingletonPlaced<SharePopNew> {
public:
    std::string url;
    std::unique_ptr<QRCodeTool> mQrCodeTool;
    engine::Image AddImg;

    void ChangeWx();
    // Draws the code of the invitation URL onto `image`'s poster, sized to `content`'s rect.
    void CreatQrCode(engine::ui::Image& image, const engine::ui::RectTransform& content);
    // Writes the poster shown by `content` and shares it to WeChat (chat 0, moments 1).
    void saveWxImage(WxType type, const engine::ui::Image& content);
    void copy();
    // The finished poster an image shows (the source picture when no code was drawn on it).
    engine::Image posterOf(const engine::ui::Image& image);

private:
    std::map<std::string, engine::Image> finished_;  // poster asset path -> with the code
};

class ShareManage : public SingletonPlaced<ShareManage> {
public:
    static constexpr const char* kPoster = "single_1";
    static constexpr int kQrSize = 270;
    static constexpr int kOffsetX = 90;
    static constexpr int kOffsetY = 74;
    static constexpr const char* kShareContent = "Marketoria";

    std::string url;
    std::unique_ptr<QRCodeTool> mQrCodeTool;
    // The finished poster, made when first shared: held from the start, it cost a full-size
    // picture per main scene for the whole run, for a share most runs never make.
    engine::Image AddImg;
    int isRegister = 0;
    std::string isTwoDay = "share_two_day";
    std::string isLeveTwoDay = "share_leave_two_day";

    // Opens the invitation screen; set by the invitation screen's module.
    static inline std::function<void()> openSharePanel;

    void CreatQrCode();
    void StartShare();
    void LoadSharePanel();
    void SetTwoDay();
    void SetLeveTwoDay();
    void SetReg(int va) { isRegister = va; }
    void LoadShareTips() {}
    void LeveShareTips() {}

protected:
    void OnStart() override;
};

class SharePop : public engine::Component {
public:
    static constexpr int kQrSize = 180;
    static constexpr int kOffsetX = 65;
    static constexpr int kOffsetY = 37;

    std::string url;
    engine::ui::Image* mWxContent = nullptr;
    engine::Node* mLink = nullptr;
    engine::ui::Text* mLinkContent = nullptr;
    engine::ui::Text* mBtnText = nullptr;
    std::unique_ptr<QRCodeTool> mQrCodeTool;
    engine::Image poster;
    int currentIndex = 0;

    std::string_view typeName() const override { return "SharePop"; }
    void awake() override;
    void start() override;
    // A toggle of the group switched on ("1", "2": the poster; "3": the link).
    void onToggle(const std::string& name);
    void saveWxImage();
    void copy();
    void closePop();
};
