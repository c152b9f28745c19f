/*
 * Keeps the process's one update notice and turns version texts into integers for the dialogs to
 * compare. Installed versions and notice fields both end in readInt, so they share one rule for
 * bad input.
 */
#include "game/app/settings/UpdateNotice.h"

#include <charconv>

#include "engine/core/Log.h"
#include "game/services/ads/ChannelMa.h"

namespace {
std::optional<UpdateNotice>& stored() {
    static std::optional<UpdateNotice> n;
    return n;
}

int readInt(const std::string& digits, const std::string& what) {
    int v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The end check refuses trailing characters: "103b" would parse as 103 but stops before the b,
    // so it reads 0. Empty text and a number too large for int also read 0.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        engine::Log::warn("UpdateNotice", "unreadable version " + what + " \"" + digits + "\", read as 0");
        return 0;
    }
    return v;
}
}  // namespace

// The pointer leads into the stored value, which Set replaces or clears, so fetch it again instead
// of keeping it.
const UpdateNotice* UpdateNotice::Known() { return stored() ? &*stored() : nullptr; }
void UpdateNotice::Set(std::optional<UpdateNotice> notice) { stored() = std::move(notice); }

int VersionNumber(const std::string& versionText) {
    std::string digits;
    for (char c : versionText)
        if (c != '.') digits += c;
    return readInt(digits, "text");
}

int AppVersionNumber() { return VersionNumber(ChannelMa::appVersion()); }

int NoticeVersion(const std::string& field) { return readInt(field, "field"); }

// The forced version is tested first, as a version below both must quit. With 100 forced and 103
// latest, 99 gives Quit, 100 gives Close and 103 gives Nothing.
UpdateCloseAction CloseActionFor(int version, const UpdateNotice& notice) {
    if (version < NoticeVersion(notice.force_version)) return UpdateCloseAction::Quit;
    if (version < NoticeVersion(notice.latest_version)) return UpdateCloseAction::Close;
    return UpdateCloseAction::Nothing;
}

bool IsLatest(int version, const UpdateNotice& notice) { return version >= NoticeVersion(notice.latest_version); }
