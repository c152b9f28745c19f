#pragma once
// The privacy policy and the terms of service, as the consent view and the settings dialog
// open them: the addresses of the build's SysConfig row, in the host's web view.

class SysConfig;

namespace LegalPages {

inline constexpr const char* kPrivacyTitle = "隐私协议";
inline constexpr const char* kTermsTitle = "服务协议";

// The build's row (MainData.packageType; the default package without a MainData).
const SysConfig& Row();
void OpenPrivacy();
void OpenTerms();

}  // namespace LegalPages
