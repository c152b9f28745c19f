/*
 * Turns a configured path, an environment variable or a fontconfig query into a font file and a
 * face index. An explicit path wins and is only parsed here, not opened; otherwise match() asks
 * fontconfig and keeps each answer, failures included, in a mutex-guarded map for the rest of the
 * process. Text accepts a substitute family, while emoji comes back empty without the right one.
 * deferTextFaces() makes the same choice as locateTextFaces() but leaves the fontconfig part until
 * its result is called.
 */
#include "engine/backend/sdl/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/core/Log.h"

// Font configuration keeps a process-wide configuration it never frees; leak checkers of
// sanitised builds are told so here, where every program that looks up fonts links it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace engine::fonts {
namespace {
constexpr const char* kTextFamily = "Noto Sans CJK SC";
constexpr const char* kEmojiFamily = "Noto Color Emoji";

std::string envString(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A font can carry several family names, so each index is tried until fontconfig has no more to
// give.
bool hasFamily(FcPattern* pattern, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

// fontconfig's best match; a substitute family is accepted for text (logged) but not for emoji.
FontFace match(const char* family, const char* lang, int weight, bool requireFamily) {
    static std::mutex mutex;
    static std::map<std::string, FontFace> cache;
    // requireFamily is not part of the key, so calls with the same family, language and weight
    // must agree on it.
    std::string key = std::string(family) + "|" + (lang ? lang : "") + "|" + std::to_string(weight);
    // Held through the whole query, so two threads asking for the same face do not both search.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    FontFace face;
    if (!FcInit()) {
        Log::warn("Font", "fontconfig did not initialise");
        return cache[key] = face;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    // Both substitutions have to run before FcFontMatch(), which expects the configured rules and
    // default values in the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    if (found) {
        FcChar8* file = nullptr;
        int index = 0;
        bool familyOk = hasFamily(found, family);
        // FcFontMatch() returns the nearest font even when the family is not installed, so the
        // family is compared separately. The file string belongs to found and is copied before
        // that pattern is destroyed.
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && (familyOk || !requireFamily)) {
            face.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
            if (!familyOk)
                Log::warn("Font", std::string("no \"") + family + "\" installed; using " + face.path +
                                      " (Chinese text may show as boxes)");
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    if (face.empty()) Log::warn("Font", std::string("fontconfig found no \"") + family + "\"");
    // An empty face is stored too, so a missing font is searched for and logged once per key.
    return cache[key] = face;
}
FontFaces fontconfigTextFaces() {
    return FontFaces{match(kTextFamily, "zh-cn", FC_WEIGHT_REGULAR, false),
                     match(kTextFamily, "zh-cn", FC_WEIGHT_BOLD, false)};
}
}  // namespace

FontFace parseFacePath(const std::string& spec) {
    FontFace face{spec, 0};
    auto hash = spec.rfind('#');
    // Only an all-digit tail after the last '#' is an index: "a#1#3" gives path "a#1" and index 3,
    // while "my#font.ttf" stays whole.
    if (hash != std::string::npos && hash + 1 < spec.size()) {
        bool digits = true;
        for (std::size_t i = hash + 1; i < spec.size(); ++i) digits = digits && std::isdigit((unsigned char)spec[i]);
        if (digits) face = FontFace{spec.substr(0, hash), std::atoi(spec.c_str() + hash + 1)};
    }
    return face;
}

FontFaces locateTextFaces(const std::string& configuredPath) {
    std::string explicitPath = !configuredPath.empty() ? configuredPath : envString("SHOPLINK_FONT");
    if (!explicitPath.empty()) {
        FontFace face = parseFacePath(explicitPath);
        return FontFaces{face, face};
    }
    return fontconfigTextFaces();
}

std::function<FontFaces()> deferTextFaces(const std::string& configuredPath) {
    std::string explicitPath = !configuredPath.empty() ? configuredPath : envString("SHOPLINK_FONT");
    if (!explicitPath.empty()) {
        FontFace face = parseFacePath(explicitPath);
        // The parsed face is captured by value, so later changes to the environment do not alter
        // the answer.
        return [face] { return FontFaces{face, face}; };
    }
    return [] { return fontconfigTextFaces(); };
}

FontFace locateEmojiFace() {
    std::string explicitPath = envString("SHOPLINK_EMOJI_FONT");
    if (!explicitPath.empty()) return parseFacePath(explicitPath);
    return match(kEmojiFamily, nullptr, FC_WEIGHT_REGULAR, true);
}

}  // namespace engine::fonts
