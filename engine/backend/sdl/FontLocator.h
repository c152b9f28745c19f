#pragma once
// Where the text faces come from. UI text: an explicit path (the engine config, then
// $SHOPLINK_FONT), else fontconfig's match for "Noto Sans CJK SC" (zh-cn), regular and bold.
// Emoji: $SHOPLINK_EMOJI_FONT, else fontconfig's "Noto Color Emoji". fontconfig answers are
// cached for the process; the environment is read on every call.
//
// An explicit path may name a face inside a collection as "file.ttc#2".

#include <functional>
#include <string>

namespace engine {

struct FontFace {
    std::string path;   // empty: none found
    int index = 0;      // face inside a collection file
    bool empty() const { return path.empty(); }
    bool operator==(const FontFace&) const = default;
};

struct FontFaces {
    FontFace regular;
    FontFace bold;   // empty or equal to regular: bold is emboldened from the regular face
};

namespace fonts {
FontFaces locateTextFaces(const std::string& configuredPath);
// The same answer, looked up when called: the explicit path and the environment are read now,
// fontconfig only when the result is first needed.
std::function<FontFaces()> deferTextFaces(const std::string& configuredPath);
FontFace locateEmojiFace();
// "file.ttc#2" -> {file.ttc, 2}; a plain path has index 0.
FontFace parseFacePath(const std::string& spec);
}  // namespace fonts

}  // namespace engine
