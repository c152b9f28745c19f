#pragma once
// The system clipboard (text). A window-less engine starts the platform's video layer on first
// use, since that is where the clipboard lives.

#include <string>

namespace engine {

// False (and a warning) when the platform refuses.
bool setClipboardText(const std::string& text);
// "" when empty or unavailable.
std::string clipboardText();

}  // namespace engine
