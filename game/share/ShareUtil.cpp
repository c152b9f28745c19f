/*
 * Builds invitation URLs and turns them into finished poster pictures: a URL becomes a black and
 * white code, the code is blended onto a loaded poster, and the result goes to a file or a
 * texture. A picture that cannot be loaded or encoded comes back empty, and ToTexture then gives
 * null, so callers test for that before going on. Apart from the poster file, which a later save
 * overwrites, nothing is kept here between calls.
 */
#include "game/share/ShareUtil.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/backend/Backend.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Clipboard.h"
#include "game/config/SysConfig.h"
#include "game/data/LocalStore.h"
#include "game/data/MainData.h"
#include "game/framework/util/PathTools.h"
#include "game/net/HttpSupport.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"

namespace {
constexpr const char* kShareUtilTag = "ShareUtil";
constexpr int kQuietModules = 2;

// Strips a whole run of slashes, so "a/b//" becomes "a/b" and the landing paths, which begin with
// a slash, join with just one. Text made only of slashes ends up empty, which LandingBase treats
// as no link.
std::string trimSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

namespace ShareLinks {

std::string LandingBase() {
    const MainData* md = MainData::Instance();
    const int id = static_cast<int>(md ? md->packageType : PackageType::defaul);
    std::string link = trimSlash(SysConfig::GetOrFallback(id).link);
    if (link.empty()) link = trimSlash(HttpConstant::BaseUrl(NetIdentity::serverType()));
    return link;
}

std::string InviteUrlFor(int userId) { return LandingBase() + kLandingPath + "?userId=" + std::to_string(userId); }

std::string InviteUrl() { return InviteUrlFor(CommHttpDataManager::Instance().getUserInfo().ID); }

std::string EarlierInviteUrl() {
    return LandingBase() + kEarlierLandingPath + "?userId=" + LocalStore::getString("key_user_id", "");
}

}  // namespace ShareLinks

engine::Image QRCodeTool::NormalEncodeQRCode(const std::string& text, int size) const {
    if (size <= 0) return {};
    QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (!code) {
        engine::Log::warn(kShareUtilTag, "the text does not fit a QR code");
        return {};
    }
    // The quiet zone counts on both sides: a 21 module code gives 21 + 4 = 25. At size 270, pixel
    // column 21 maps to 21 * 25 / 270 - 2 = -1, still margin, and column 22 to module 0.
    const int modules = code->width + 2 * kQuietModules;
    engine::Image img(size, size);
    for (int y = 0; y < size; ++y) {
        const int my = y * modules / size - kQuietModules;
        for (int x = 0; x < size; ++x) {
            const int mx = x * modules / size - kQuietModules;
            // Margin pixels fail the range checks before data is read. The lowest bit of a
            // libqrencode module byte is its colour, 1 for black; the other bits are masked off.
            const bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                              (code->data[my * code->width + mx] & 1);
            uint8_t* p = img.pixel(x, y);
            p[0] = p[1] = p[2] = dark ? 0 : 255;
            p[3] = 255;
        }
    }
    QRcode_free(code);
    return img;
}

namespace ShareUtil {

engine::Image& AddWatermark(engine::Image& background, const engine::Image& watermark, int foffsetX, int offsetY) {
    // A 270 pixel code at offset 90 on a 750 wide poster starts at 750 - 270 - 90 = 390.
    const int x0 = background.width - watermark.width - foffsetX;
    for (int j = 0; j < watermark.height; ++j) {
        const int by = background.height - 1 - (offsetY + j);  // rows from the bottom
        if (by < 0 || by >= background.height) continue;
        // Counted from the bottom as well, so that the watermark lands upright.
        const uint8_t* wrow = watermark.pixel(0, watermark.height - 1 - j);
        for (int i = 0; i < watermark.width; ++i) {
            const int bx = x0 + i;
            if (bx < 0 || bx >= background.width) continue;
            const uint8_t* w = wrow + std::size_t(i) * 4;
            uint8_t* b = background.pixel(bx, by);
            const float a = w[3] / 255.f;
            for (int c = 0; c < 4; ++c) b[c] = static_cast<uint8_t>(std::lround(b[c] + (w[c] - b[c]) * a));
        }
    }
    return background;
}

std::string PosterPath() { return PathTools::persistentPath() + "/" + kPosterFile; }

std::string SaveTextureToFile(const engine::Image& texture) {
    const std::string path = PosterPath();
    std::error_code ec;
    // The error code overload keeps a failed directory creation from throwing; it then shows up as
    // a failed write below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (texture.empty() || !engine::savePng(texture, path)) {
        engine::Log::warn(kShareUtilTag, "the poster was not written to " + path);
        return path;
    }
    return path;
}

std::shared_ptr<engine::Texture> ToTexture(const engine::Image& image) {
    engine::Engine* e = engine::Engine::current();
    if (!e || image.empty()) return nullptr;
    return e->backend().createTexture(image);
}

engine::Image LoadPicture(const std::string& assetPath) {
    engine::Image img;
    engine::Engine* e = engine::Engine::current();
    if (!e) return img;
    auto file = e->resources().locate(assetPath, {".png", ".jpg"});
    if (file.empty() || !engine::loadImageFile(file.string(), img)) {
        engine::Log::warn(kShareUtilTag, "no picture " + assetPath);
        return {};
    }
    return img;
}

void CopyLink(const std::string& url) {
    engine::setClipboardText(url);
    AndroidSend::showToast(kCopiedTip);
}

}  // namespace ShareUtil
