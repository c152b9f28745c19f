/*
 * Opens the two legal pages in the host's web view. Both openers look the package row up anew
 * through Row(), so a change of package type takes effect at the next click.
 */
#include "game/app/settings/LegalPages.h"

#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/services/AndroidSend.h"

namespace LegalPages {

const SysConfig& Row() {
    const MainData* m = MainData::Instance();
    return SysConfig::GetOrFallback(static_cast<int>(m ? m->packageType : PackageType::defaul));
}

void OpenPrivacy() { AndroidSend::openWeb(Row().ysxy, kPrivacyTitle); }
void OpenTerms() { AndroidSend::openWeb(Row().fwxy, kTermsTitle); }

}  // namespace LegalPages
