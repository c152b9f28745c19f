/*
 * Draws invitation QR codes onto poster pictures and hands the results to the host for sharing.
 * The path is the same throughout: build the URL, load the poster from its asset, encode and blend
 * the code, write the picture to the one shared file and pass that file's path to AndroidSend.
 * Finished pixels stay on the CPU, since the file is written from them and not from the texture on
 * screen. A sprite's path ties an image to its source picture, so it has to outlive a texture
 * swap.
 */
#include "game/share/SharePosters.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/LocalStore.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"

namespace {
constexpr const char* kSharePostersTag = "SharePoster";

// The asset a poster image was made from: its sprite's path, kept when a finished poster
// replaces the texture.
std::string sourceOf(const engine::ui::Image& image) { return image.sprite().path; }

// When no texture can be made the image keeps its old sprite. The path must be carried over:
// sourceOf reads it on the next draw, and without it the poster could be neither reloaded nor
// found in finished_.
void show(engine::ui::Image& image, const engine::Image& pixels, const std::string& source) {
    engine::Sprite s;
    s.texture = ShareUtil::ToTexture(pixels);
    s.path = source;
    if (s.texture) image.setSprite(std::move(s));
}
}  // namespace

// ---- SharePopNew

void SharePopNew::ChangeWx() {
    url = ShareLinks::InviteUrl();
    mQrCodeTool = std::make_unique<QRCodeTool>();
}

void SharePopNew::CreatQrCode(engine::ui::Image& image, const engine::ui::RectTransform& content) {
    // Runs first because it makes the encoder used below; the URL is taken anew too, so a changed
    // user id reaches the next code.
    ChangeWx();
    const int w = static_cast<int>(content.width()), h = static_cast<int>(content.height());
    const std::string source = sourceOf(image);
    // Read again from the file each time: the image shows the finished poster by now, and
    // keeping every page's source besides would hold a full-size copy per page.
    engine::Image poster = ShareUtil::LoadPicture(source);
    if (poster.empty()) return;  // nothing to draw on
    const engine::Image code = mQrCodeTool->NormalEncodeQRCode(url, std::min(w, h));
    // The code is a square of the rect's shorter side, while the offsets come from both sides. A
    // 300 x 400 rect gives a 300 pixel code, 100 from the poster's right edge and 100 + 7 = 107 up
    // from its bottom.
    ShareUtil::AddWatermark(poster, code, w / 3, static_cast<int>(std::floor(h * 0.25)) + 7);
    AddImg = poster;
    show(image, poster, source);
    // Moved only now, after AddImg took its copy and the texture was made; a redraw of the same
    // source replaces its entry.
    finished_[source] = std::move(poster);
}

engine::Image SharePopNew::posterOf(const engine::ui::Image& image) {
    const std::string source = sourceOf(image);
    if (auto it = finished_.find(source); it != finished_.end()) return it->second;
    return ShareUtil::LoadPicture(source);
}

void SharePopNew::saveWxImage(WxType type, const engine::ui::Image& content) {
    DotManager::Instance().sendEvent("share_friend_click", DottingType::Tga);
    const std::string path = ShareUtil::SaveTextureToFile(posterOf(content));
    AndroidSend::share(path, type == WxType::WX ? 0 : 1);
}

void SharePopNew::copy() { ShareUtil::CopyLink(url.empty() ? ShareLinks::InviteUrl() : url); }

// ---- ShareManage

void ShareManage::OnStart() {
    url = ShareLinks::InviteUrl();
    mQrCodeTool = std::make_unique<QRCodeTool>();
}

void ShareManage::CreatQrCode() {
    AddImg = ShareUtil::LoadPicture(kPoster);
    url = ShareLinks::InviteUrl();
    mQrCodeTool = std::make_unique<QRCodeTool>();
    // Without a poster url is already set but AddImg stays empty, and that emptiness makes
    // StartShare try again next time.
    if (AddImg.empty()) return;
    ShareUtil::AddWatermark(AddImg, mQrCodeTool->NormalEncodeQRCode(url, kQrSize), kOffsetX, kOffsetY);
}

void ShareManage::StartShare() {
    // A poster made earlier may carry the id of before the login.
    if (AddImg.empty() || url != ShareLinks::InviteUrl()) CreatQrCode();
    const std::string path = ShareUtil::SaveTextureToFile(AddImg);
    AndroidSend::shareSys(kShareContent, path);
}

void ShareManage::LoadSharePanel() {
    if (openSharePanel) openSharePanel();
    else engine::Log::warn(kSharePostersTag, "no invitation screen to open");
}

void ShareManage::SetTwoDay() { LocalStore::setInt(isTwoDay, 0); }
void ShareManage::SetLeveTwoDay() { LocalStore::setInt(isLeveTwoDay, 0); }

// ---- SharePop

void SharePop::awake() {
    // Set here because start encodes it and also shows it as the link text.
    url = ShareLinks::EarlierInviteUrl();
    if (auto* n = node().find("Content/wx_content")) mWxContent = n->getComponent<engine::ui::Image>();
    mLink = node().find("Content/link_content");
    if (auto* n = node().find("Content/link_content/Image/Image/LinkContent")) mLinkContent = n->getComponent<engine::ui::Text>();
    if (auto* n = node().find("BtnYes")) {
        if (auto* t = n->findInChildren("Text")) mBtnText = t->getComponent<engine::ui::Text>();
        if (auto* b = n->getComponent<engine::ui::Button>()) b->onClick.add([this] { saveWxImage(); });
    }
    if (mWxContent) mWxContent->node().setActive(true);
    if (mLink) mLink->setActive(false);
    for (const char* name : {"1", "2", "3"}) {
        auto* tn = node().findInChildren(name);
        if (auto* t = tn ? tn->getComponent<engine::ui::Toggle>() : nullptr) {
            std::string n = name;
            t->onValueChanged.add([this, n](bool on) {
                if (on) onToggle(n);
            });
        }
    }
}

void SharePop::start() {
    mQrCodeTool = std::make_unique<QRCodeTool>();
    if (mWxContent) {
        poster = ShareUtil::LoadPicture(mWxContent->sprite().path);
        if (!poster.empty()) {
            ShareUtil::AddWatermark(poster, mQrCodeTool->NormalEncodeQRCode(url, kQrSize), kOffsetX, kOffsetY);
            show(*mWxContent, poster, mWxContent->sprite().path);
        }
    }
    if (mLinkContent) mLinkContent->setText(url);
}

void SharePop::onToggle(const std::string& name) {
    const bool link = name == "3";
    if (mWxContent) mWxContent->node().setActive(!link);
    if (mLink) mLink->setActive(link);
    // Doubles as the target number given to AndroidSend::share: "1" gives 0, "2" gives 1. The link
    // page's 2 does not get that far, since saveWxImage copies the link instead.
    currentIndex = link ? 2 : (name == "2" ? 1 : 0);
    if (mBtnText) mBtnText->setText(link ? "点击复制" : "分享好友");
}

void SharePop::saveWxImage() {
    DotManager::Instance().sendEvent("share_friend_click", DottingType::Tga);
    if (currentIndex == 2) return copy();
    AndroidSend::share(ShareUtil::SaveTextureToFile(poster), currentIndex);
}

void SharePop::copy() { ShareUtil::CopyLink(url); }

void SharePop::closePop() { node().setActive(false); }
