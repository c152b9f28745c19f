/*
 * Finds asset files by path, loads them and shares the results. The loaders clean the path first,
 * then look in a cache, and read the asset on a miss. Prefabs have a weak map by path plus a short
 * list of strong references; textures, sprites, clips and texts share one weak cache keyed by type
 * and path. Loads nest: a sprite loads its texture, and a prefab may load others while it is being
 * read, which loading_ tracks to stop cycles. The service also supplies the engine's scene
 * fallback from its construction until its destruction.
 */
#include "engine/res/Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/backend/Backend.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/res/BuiltinReaders.h"
#include "engine/res/LoadContext.h"
#include "engine/res/PngSize.h"
#include "engine/res/PrefabReader.h"

namespace engine {
namespace {
constexpr std::string_view kTag = "Resources";

// "Panel/PanelTips" gives "PanelTips", the default name of a prefab's root node.
std::string leafOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The error-code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

struct SubSprite {
    std::string name;
    Rect rect;
    float border[4] = {0, 0, 0, 0};
    float pixelsPerUnit = 100;
};

struct SpriteMeta {
    float pixelsPerUnit = 100;
    float border[4] = {0, 0, 0, 0};
    std::vector<SubSprite> sprites;
};

// Leaves out untouched when the border is absent or malformed, so the caller must have zeroed it,
// as the defaults of both structs above do.
void readBorder(const LoadContext& ctx, const nlohmann::json& obj, float out[4]) {
    const auto it = obj.find("border");
    if (it == obj.end() || it->is_null()) return;
    if (it->is_array() && it->size() == 4 && std::all_of(it->begin(), it->end(), [](auto& v) { return v.is_number(); })) {
        for (int i = 0; i < 4; ++i) out[i] = (*it)[i].get<float>();
    } else {
        ctx.warn("border", "expected [left, bottom, right, top]; using no border");
    }
}

SpriteMeta readMeta(const std::filesystem::path& pictureFile, const std::string& path, Resources& res);

}  // namespace

Resources& Engine::resources() { return service<Resources>(); }

Resources::Resources(Engine& engine) : engine_(engine), root_(engine.assetDir()) {
    registerBuiltinReaders(registry_);
    engine_.setSceneFallback([this](const std::string& name, Node& sceneRoot) { return buildScene(name, sceneRoot); });
}

// The fallback lambda holds this, so it has to be taken back before the object goes.
Resources::~Resources() { engine_.setSceneFallback(nullptr); }

// ---------------------------------------------------------------- paths

std::string Resources::sanitize(std::string_view path) {
    // "./Panel//Tips" and "Panel\Tips" both become "Panel/Tips" and so share one cache key.
    // Unifying the separators first lets the checks below look for '/' alone.
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    bool absolute = (!p.empty() && p[0] == '/') || (p.size() >= 2 && p[1] == ':');
    std::string clean;
    bool escapes = absolute;
    std::size_t start = 0;
    // The <= lets the last part through: with no slash left, end is p.size(), and start then
    // becomes p.size() + 1, which ends the loop.
    while (!escapes && start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string_view part(p.data() + start, end - start);
        // A ".." part is refused even in "a/../b", which would stay inside the folder; a name such
        // as "..a" is an ordinary part.
        if (part == "..") escapes = true;
        else if (!part.empty() && part != ".") {
            if (!clean.empty()) clean += '/';
            clean.append(part);
        }
        start = end + 1;
    }
    if (escapes) {
        Log::warn(kTag, "refused a path outside the asset folder: \"" + std::string(path) + "\"");
        return {};
    }
    return clean;
}

std::filesystem::path Resources::locate(std::string_view path, std::initializer_list<std::string_view> extensions) {
    std::string p = sanitize(path);
    // Covers a refused path and one with nothing left after cleaning, such as "."; otherwise the
    // loop would look for a file named just ".json".
    if (p.empty()) return {};
    // The caller's order decides: with both coin.png and coin.jpg present, {".png", ".jpg"} picks
    // coin.png.
    for (auto ext : extensions) {
        std::filesystem::path f = root_ / (p + std::string(ext));
        if (isFile(f)) return f;
    }
    // A path that already names its file ("Config/Level.json") is taken as it is.
    for (auto ext : extensions) {
        if (p.size() > ext.size() && p.compare(p.size() - ext.size(), ext.size(), ext) == 0) {
            std::filesystem::path f = root_ / p;
            if (isFile(f)) return f;
        }
    }
    return {};
}

// Fills out only on success; path is used for the log messages alone.
bool Resources::readFile(const std::filesystem::path& file, std::string& out, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::warn(kTag, "cannot read \"" + path + "\" (" + file.string() + ")");
        return false;
    }
    std::ostringstream ss;
    // An empty file sets the fail bit on ss and not on in, so it still counts as read and gives an
    // empty string.
    ss << in.rdbuf();
    if (in.bad()) {
        Log::warn(kTag, "cannot read \"" + path + "\" (" + file.string() + ")");
        return false;
    }
    out = std::move(ss).str();
    return true;
}

bool Resources::exists(const std::string& path) {
    std::string p = sanitize(path);
    if (p.empty()) return false;
    if (!locate(p, {".json", ".png", ".jpg", ".wav", ".ogg", ".txt", ".bytes"}).empty()) return true;
    // A sub-sprite exists when its sheet's sidecar names it; the picture need not be decoded.
    auto slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    std::filesystem::path sheet = locate(p.substr(0, slash), {".png", ".jpg"});
    if (sheet.empty()) return false;
    SpriteMeta meta = readMeta(sheet, p.substr(0, slash), *this);
    std::string name = p.substr(slash + 1);
    return std::any_of(meta.sprites.begin(), meta.sprites.end(), [&](auto& s) { return s.name == name; });
}

// ---------------------------------------------------------------- prefabs

std::shared_ptr<Prefab> Resources::loadPrefab(const std::string& path) {
    std::string p = sanitize(path);
    if (p.empty()) return nullptr;
    if (auto it = prefabs_.find(p); it != prefabs_.end()) {
        // An entry can outlive its prefab; lock() then gives null and the file is read again.
        if (auto live = it->second.lock()) {
            keepRecent(live);
            return live;
        }
    }
    std::filesystem::path file = locate(p, {".json"});
    if (file.empty()) return nullptr;
    // A prefab enters the cache only after its parse, so one still being read is caught here. If A
    // holds B and B holds A, loading_ is [A, B] and the log shows "A > B > A".
    if (std::find(loading_.begin(), loading_.end(), p) != loading_.end()) {
        std::string chain;
        for (auto& l : loading_) chain += l + " > ";
        Log::error(kTag, "\"" + p + "\" includes itself (" + chain + p + "); the inner copy is left out");
        return nullptr;
    }
    std::string text;
    if (!readFile(file, text, p)) return nullptr;
    auto prefab = parsePrefab(p, text);
    if (prefab) {
        prefabs_[p] = prefab;
        keepRecent(prefab);
        std::erase_if(prefabs_, [](auto& entry) { return entry.second.expired(); });
    }
    return prefab;
}

void Resources::keepRecent(const std::shared_ptr<Prefab>& prefab) {
    auto it = std::find(recentPrefabs_.begin(), recentPrefabs_.end(), prefab);
    if (it != recentPrefabs_.end()) {
        // Moves the hit to the back: [A, B, C] with A loaded again becomes [B, C, A].
        std::rotate(it, it + 1, recentPrefabs_.end());
        return;
    }
    recentPrefabs_.push_back(prefab);
    // A 33rd prefab pushes out the front one, the one loaded longest ago, which is freed unless
    // someone else holds it.
    if (recentPrefabs_.size() > kRecentPrefabs) recentPrefabs_.erase(recentPrefabs_.begin());
}

std::shared_ptr<Prefab> Resources::parsePrefab(const std::string& path, const std::string& jsonText) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(jsonText, nullptr, true, /*ignore_comments=*/true);
    } catch (const std::exception& e) {
        Log::error(kTag, "\"" + path + "\" is not valid JSON: " + e.what());
        return nullptr;
    }
    // Pushed after the JSON parse, so the early return above leaves the list balanced. The read
    // below may come back into loadPrefab, which checks this list, so the entry must stay until
    // the read is done.
    loading_.push_back(path);
    // One context per parse, so the warning count stored below leaves out what nested prefabs log
    // through their own contexts.
    LoadContext ctx(this, path);
    PrefabReader reader(*this, ctx);
    std::unique_ptr<Node> root = reader.read(doc, leafOf(path));
    loading_.pop_back();
    if (!root) return nullptr;
    auto prefab = std::make_shared<Prefab>(path, std::move(root));
    prefab->setWarningCount(ctx.warningCount());
    return prefab;
}

std::unique_ptr<Node> Resources::instantiate(const Prefab& prefab) const { return prefab.instantiate(); }

std::unique_ptr<Node> Resources::instantiate(const std::string& path) {
    auto prefab = loadPrefab(path);
    return prefab ? prefab->instantiate() : nullptr;
}

// A prefab still held elsewhere lives on, but the next load of its path parses a second object
// instead of returning that one.
void Resources::clearCache() {
    prefabs_.clear();
    recentPrefabs_.clear();
}

void Resources::prune() {
    std::erase_if(weak_, [](auto& entry) { return entry.second.expired(); });
    // The limit grows with what is left, so a full sweep does not follow every insert: 100
    // remaining entries set it to 256, 300 set it to 600.
    pruneAt_ = std::max<std::size_t>(256, weak_.size() * 2);
}

bool Resources::buildScene(const std::string& name, Node& sceneRoot) {
    auto prefab = loadPrefab("Scene/" + name);
    if (!prefab) return false;
    if (!prefab->root().components().empty())
        Log::warn(kTag, "\"Scene/" + name + "\": components on the root of a scene are left out; put them on a child");
    // In the loop below, detach() takes child 0 out of the copy, so the next child becomes number
    // 0. The emptied root is destroyed on return, and the components on it go too.
    std::unique_ptr<Node> copy = prefab->instantiate();
    while (copy->childCount() > 0) sceneRoot.addChild(copy->child(0)->detach());
    return true;
}

// ---------------------------------------------------------------- pictures

std::shared_ptr<Texture> Resources::loadTexture(const std::string& path) {
    std::string p = sanitize(path);
    if (p.empty()) return nullptr;
    return cached<Texture>(p, [&]() -> std::shared_ptr<Texture> {
        std::filesystem::path file = locate(p, {".png", ".jpg"});
        if (file.empty()) return nullptr;
        Image image;
        // A sound PNG is decoded only when it is drawn (never, for a backend that draws
        // nothing), and a drawing backend may drop its pixels while it goes undrawn: the
        // pictures of prefabs kept parsed and of hidden nodes cost only their size.
        if (file.extension() == ".png" && readPngSize(file, image.width, image.height)) {
            // Captures copies of file and p, since a deferred texture may call this after
            // loadTexture has returned.
            std::function<bool(Image&)> decode = [file, p](Image& out) {
                if (loadImageFile(file.string(), out) && !out.empty()) return true;
                Log::warn(kTag, "cannot decode the picture \"" + p + "\" (" + file.string() + ")");
                return false;
            };
            auto texture = engine_.backend().draws()
                               ? engine_.backend().createDeferredTexture(image.width, image.height, std::move(decode))
                               : engine_.backend().createTexture(image);
            if (texture) {
                texture->setName(p);
                return texture;
            }
        }
        // Reached by .jpg files, by a .png whose size could not be read, and when the backend gave
        // no texture above; the picture is decoded at once.
        if (!loadImageFile(file.string(), image) || image.empty()) {
            Log::warn(kTag, "cannot decode the picture \"" + p + "\" (" + file.string() + ")");
            return nullptr;
        }
        auto texture = engine_.backend().createTexture(image);
        if (!texture) {
            Log::warn(kTag, "cannot upload the picture \"" + p + "\"");
            return nullptr;
        }
        texture->setName(p);
        return texture;
    });
}

namespace {
// A missing sidecar gives the defaults silently, an unparsable one gives them with a warning, and
// a bad entry in the sprite list loses only itself.
SpriteMeta readMeta(const std::filesystem::path& pictureFile, const std::string& path, Resources& res) {
    SpriteMeta meta;
    std::filesystem::path metaFile = pictureFile;
    // += extends the file name where / would start a new path part: coin.png becomes
    // coin.png.meta.json.
    metaFile += ".meta.json";
    if (!isFile(metaFile)) return meta;
    std::ifstream in(metaFile, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string source = path + " (sprite meta)";
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(ss.str(), nullptr, true, true);
    } catch (const std::exception& e) {
        Log::warn(kTag, "\"" + source + "\" is not valid JSON, using the defaults: " + e.what());
        return meta;
    }
    LoadContext ctx(&res, source);
    if (!doc.is_object()) {
        ctx.warn("(top level)", "expected an object; using the defaults");
        return meta;
    }
    meta.pixelsPerUnit = ctx.number(doc, "pixelsPerUnit", 100);
    if (meta.pixelsPerUnit <= 0) {
        ctx.warn("pixelsPerUnit", "must be positive; using 100");
        meta.pixelsPerUnit = 100;
    }
    readBorder(ctx, doc, meta.border);
    auto list = doc.find("sprites");
    if (list == doc.end() || list->is_null()) return meta;
    if (!list->is_array()) {
        ctx.warn("sprites", "expected an array of {\"name\", \"rect\"} objects");
        return meta;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& s = (*list)[i];
        SubSprite sub;
        sub.name = ctx.string(s, "name");
        auto r = s.is_object() ? s.find("rect") : s.end();
        // The object and end checks come first because r may be dereferenced only once they have
        // passed.
        bool rectOk = s.is_object() && r != s.end() && r->is_array() && r->size() == 4 &&
                      std::all_of(r->begin(), r->end(), [](auto& v) { return v.is_number(); });
        if (sub.name.empty() || !rectOk) {
            ctx.warn("sprites[" + std::to_string(i) + "]", "needs a \"name\" and a \"rect\" [x, y, w, h]; skipped");
            continue;
        }
        sub.rect = Rect{(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>()};
        readBorder(ctx, s, sub.border);
        // Unlike the border, which stays zero when the entry has none, this is inherited: on a
        // sheet set to 50, a sprite without its own value gets 50.
        sub.pixelsPerUnit = ctx.number(s, "pixelsPerUnit", meta.pixelsPerUnit);
        meta.sprites.push_back(std::move(sub));
    }
    return meta;
}
}  // namespace

std::shared_ptr<Sprite> Resources::loadSprite(const std::string& path) {
    std::string p = sanitize(path);
    if (p.empty()) return nullptr;
    // The type is part of the key, so the sprite and the texture of one picture can both be cached
    // under p.
    return cached<Sprite>(p, [&]() -> std::shared_ptr<Sprite> {
        std::filesystem::path file = locate(p, {".png", ".jpg"});
        // A picture file at the path wins; only without one is the last part tried as a sub-sprite
        // name.
        if (file.empty()) return loadSubSprite(p);
        auto texture = loadTexture(p);
        if (!texture) return nullptr;
        SpriteMeta meta = readMeta(file, p, *this);
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = std::move(texture);
        sprite->pixelsPerUnit = meta.pixelsPerUnit;
        std::copy(meta.border, meta.border + 4, sprite->border);
        sprite->path = p;
        return sprite;
    });
}

// Splits at the last slash: "Texture/atlas/coin" looks for "coin" in the sidecar of
// "Texture/atlas". If two entries share a name, the first is used. The texture is loaded after the
// name is found, so an unknown name decodes nothing.
std::shared_ptr<Sprite> Resources::loadSubSprite(const std::string& p) {
    auto slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0) return nullptr;
    std::string parent = p.substr(0, slash), name = p.substr(slash + 1);
    std::filesystem::path file = locate(parent, {".png", ".jpg"});
    if (file.empty()) return nullptr;
    SpriteMeta meta = readMeta(file, parent, *this);
    auto it = std::find_if(meta.sprites.begin(), meta.sprites.end(), [&](auto& s) { return s.name == name; });
    if (it == meta.sprites.end()) return nullptr;
    auto texture = loadTexture(parent);
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->region = it->rect;
    sprite->pixelsPerUnit = it->pixelsPerUnit;
    std::copy(it->border, it->border + 4, sprite->border);
    sprite->path = p;
    return sprite;
}

std::vector<std::shared_ptr<Sprite>> Resources::loadSprites(const std::string& path) {
    std::vector<std::shared_ptr<Sprite>> out;
    std::string p = sanitize(path);
    if (p.empty()) return out;
    std::filesystem::path file = locate(p, {".png", ".jpg"});
    if (file.empty()) return out;
    SpriteMeta meta = readMeta(file, p, *this);
    if (meta.sprites.empty()) {
        if (auto whole = loadSprite(p)) out.push_back(std::move(whole));
        return out;
    }
    // Going through loadSprite caches each one under its own path. Those that fail to load are
    // left out, so the result can be shorter than the sidecar's list.
    for (auto& s : meta.sprites)
        if (auto sub = loadSprite(p + "/" + s.name)) out.push_back(std::move(sub));
    return out;
}

// ---------------------------------------------------------------- sound and text

std::shared_ptr<AudioClip> Resources::loadAudio(const std::string& path) {
    std::string p = sanitize(path);
    if (p.empty()) return nullptr;
    return cached<AudioClip>(p, [&]() -> std::shared_ptr<AudioClip> {
        std::filesystem::path file = locate(p, {".wav", ".ogg"});
        if (file.empty()) return nullptr;
        auto clip = engine_.backend().audioDevice().load(file.string());
        // A null result is not cached, so a sound that fails to load is tried, and warned about,
        // again on the next call.
        if (!clip) {
            Log::warn(kTag, "cannot decode the sound \"" + p + "\" (" + file.string() + ")");
            return nullptr;
        }
        clip->setName(p);
        return clip;
    });
}

std::shared_ptr<TextAsset> Resources::loadText(const std::string& path) {
    std::string p = sanitize(path);
    if (p.empty()) return nullptr;
    return cached<TextAsset>(p, [&]() -> std::shared_ptr<TextAsset> {
        // With .json first, a prefab's path given here yields that prefab's JSON source as text.
        std::filesystem::path file = locate(p, {".json", ".txt", ".bytes"});
        if (file.empty()) return nullptr;
        std::string data;
        if (!readFile(file, data, p)) return nullptr;
        return std::make_shared<TextAsset>(p, std::move(data));
    });
}

}  // namespace engine
