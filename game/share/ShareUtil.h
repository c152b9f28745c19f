#pragma once
// Invitation links, QR codes and posters: the landing-page URLs, a QR encoder, the watermark
// blend that puts a code on a poster, the shared poster file and the copied link.
//
// Pictures are CPU images (engine::Image, rows top first); the watermark offsets count rows
// from the bottom, as textures do on the device.

#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace ShareLinks {
inline constexpr const char* kLandingPath = "/marketoria/";
inline constexpr const char* kEarlierLandingPath = "/ferrowick/";
// The package's web site ("sys.<id>.link"), without a trailing "/"; the game server's base URL
// when the row names none (our server serves the landing pages too).
std::string LandingBase();
// LandingBase() + "/marketoria/?userId=" + the server user id.
std::string InviteUrl();
std::string InviteUrlFor(int userId);
// The earlier pop-up's page, with the id stored under "key_user_id".
std::string EarlierInviteUrl();
}  // namespace ShareLinks

class QRCodeTool {
public:
    // Black modules on white, `size` x `size` pixels, UTF-8 text, a quiet zone of two modules
    // inside the square. An empty image when the text cannot be encoded.
    engine::Image NormalEncodeQRCode(const std::string& text, int size) const;
};

namespace ShareUtil {
inline constexpr const char* kPosterFile = "wx_share.jpg";
inline constexpr const char* kCopiedTip = "复制成功";

// Each watermark pixel (i, j) blends into background pixel (x0 + i, offsetY + j), j counted from
// the bottom row, x0 = background width - watermark width - foffsetX, from the background's
// colour to the watermark's by the watermark's alpha. Pixels outside the background are skipped.
engine::Image& AddWatermark(engine::Image& background, const engine::Image& watermark, int foffsetX, int offsetY);
// The persistent data folder + "/Download/wx_share.jpg" (PNG bytes, whatever the name says).
std::string PosterPath();
// Writes the picture to PosterPath(), replacing an earlier one; the path (empty on failure).
std::string SaveTextureToFile(const engine::Image& texture);
// The picture as a texture for an on-screen image; null without a running engine.
std::shared_ptr<engine::Texture> ToTexture(const engine::Image& image);
// The pixels of a picture asset ("single_1"); empty when there is none.
engine::Image LoadPicture(const std::string& assetPath);
// Puts the text on the system clipboard and shows "复制成功".
void CopyLink(const std::string& url);
}  // namespace ShareUtil
