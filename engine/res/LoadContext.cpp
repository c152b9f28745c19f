/*
 * Reads typed values from prefab JSON for the component readers. The typed reads fetch their value
 * through member(), and one of the wrong form goes through wrongType() to warn(), which names the
 * source and the node and component set at that moment. References and after-build callbacks are
 * only queued while the tree is being built; finish() then runs them, references first.
 */
#include "engine/res/LoadContext.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {
constexpr std::string_view kTag = "Resources";

// Describes the offending value for a warning. Strings are cut after 40 bytes so that long text
// cannot flood the log line.
std::string typeOf(const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: {
        const auto& str = v.get_ref<const std::string&>();
        return "\"" + (str.size() > 40 ? str.substr(0, 40) + "..." : str) + "\"";
    }
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "something else";
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // tolower() is undefined for negative values other than EOF, and a plain char from UTF-8 text
    // may be negative.
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads n floats from an all-number array; false when any element is not a number.
bool numbers(const nlohmann::json& arr, float* out, std::size_t n) {
    // Longer arrays pass and their extra elements are ignored, so a caller that needs an exact
    // length checks it itself. On failure out may be partly filled.
    if (!arr.is_array() || arr.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!arr[i].is_number()) return false;
        out[i] = arr[i].get<float>();
    }
    return true;
}
}  // namespace

LoadContext::LoadContext(Resources* resources, std::string source)
    : resources_(resources), source_(std::move(source)) {}

void LoadContext::warn(std::string_view member, std::string_view problem) const {
    // The count is mutable so that the const reads can raise it; error() leaves it alone.
    ++warnings_;
    std::string line = "\"" + source_ + "\"";
    if (node_) line += " node \"" + node_->path() + "\"";
    line += ' ';
    if (!component_.empty()) line.append(component_).append(".");
    line.append(member).append(": ").append(problem);
    Log::warn(kTag, line);
}

void LoadContext::error(std::string_view problem) const {
    Log::error(kTag, "\"" + source_ + "\": " + std::string(problem));
}

// The pointer refers into obj, so it is good only while obj lives unchanged. Because null counts
// as absent, has() answers false for it too.
const nlohmann::json* LoadContext::member(const nlohmann::json& obj, std::string_view key) const {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

void LoadContext::wrongType(std::string_view key, std::string_view expected, const nlohmann::json& got) const {
    warn(key, "expected " + std::string(expected) + ", got " + typeOf(got) + "; using the default");
}

bool LoadContext::has(const nlohmann::json& obj, std::string_view key) const { return member(obj, key) != nullptr; }

float LoadContext::number(const nlohmann::json& obj, std::string_view key, float fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_number()) return v->get<float>();
    wrongType(key, "a number", *v);
    return fallback;
}

int LoadContext::integer(const nlohmann::json& obj, std::string_view key, int fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_number_integer() || v->is_number_unsigned()) return v->get<int>();
    // A whole number written as a float is accepted: 3.0 gives 3, while 2.5 is reported and gives
    // the fallback.
    if (v->is_number_float()) {
        double d = v->get<double>();
        if (d == double(int(d))) return int(d);
    }
    wrongType(key, "a whole number", *v);
    return fallback;
}

bool LoadContext::boolean(const nlohmann::json& obj, std::string_view key, bool fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    wrongType(key, "true or false", *v);
    return fallback;
}

std::string LoadContext::string(const nlohmann::json& obj, std::string_view key, std::string fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_string()) return v->get<std::string>();
    wrongType(key, "a string", *v);
    return fallback;
}

Vec2 LoadContext::vec2(const nlohmann::json& obj, std::string_view key, Vec2 fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_number()) return {v->get<float>(), v->get<float>()};
    float f[2];
    // [1, 2, 3] gives (1, 2) here, since numbers() asks for at least two elements; range() insists
    // on exactly two.
    if (numbers(*v, f, 2)) return {f[0], f[1]};
    wrongType(key, "[x, y]", *v);
    return fallback;
}

Vec3 LoadContext::vec3(const nlohmann::json& obj, std::string_view key, Vec3 fallback, bool uniformNumber) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_number()) {
        float n = v->get<float>();
        return uniformNumber ? Vec3{n, n, n} : Vec3{0, 0, n};
    }
    float f[3] = {0, 0, fallback.z};
    if (v->is_array() && v->size() >= 3 && numbers(*v, f, 3)) return {f[0], f[1], f[2]};
    // Two elements keep the fallback's z: [4, 5] with a fallback of (0, 0, 9) gives (4, 5, 9).
    if (v->is_array() && v->size() == 2 && numbers(*v, f, 2)) return {f[0], f[1], fallback.z};
    wrongType(key, uniformNumber ? "[x, y, z] or a number" : "[x, y, z]", *v);
    return fallback;
}

// Both forms are gathered in a local array first, so out is written only on success.
bool LoadContext::parseColor(const nlohmann::json& value, Color& out) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        uint8_t c[4] = {0, 0, 0, 255};
        // Each step takes two digits after the '#'. "#FF8000" runs for i = 0, 2 and 4 and gives
        // 255, 128 and 0, with alpha left at 255. Nine characters add a step at i = 6, which fills
        // alpha.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c[i / 2] = uint8_t(hi * 16 + lo);
        }
        out = Color::rgba8(c[0], c[1], c[2], c[3]);
        return true;
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        // Starting from 1 makes a three-element array opaque.
        float f[4] = {1, 1, 1, 1};
        if (!numbers(value, f, value.size())) return false;
        out = Color{f[0], f[1], f[2], f[3]};
        return true;
    }
    return false;
}

Color LoadContext::color(const nlohmann::json& obj, std::string_view key, Color fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    Color c;
    if (parseColor(*v, c)) return c;
    wrongType(key, "a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a])", *v);
    return fallback;
}

Vec2 LoadContext::range(const nlohmann::json& obj, std::string_view key, Vec2 fallback) const {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_number()) return {v->get<float>(), v->get<float>()};
    float f[2];
    if (v->is_array() && v->size() == 2 && numbers(*v, f, 2)) return {f[0], f[1]};
    wrongType(key, "[min, max] or a number", *v);
    return fallback;
}

std::shared_ptr<Sprite> LoadContext::sprite(const nlohmann::json& obj, std::string_view key) const {
    // A member that is not a string is reported by string() and comes back empty, so it gets no
    // second warning here.
    std::string path = string(obj, key);
    if (path.empty() || !resources_) return nullptr;
    auto s = resources_->loadSprite(path);
    if (!s) warn(key, "no sprite at \"" + path + "\"");
    return s;
}

std::shared_ptr<AudioClip> LoadContext::audio(const nlohmann::json& obj, std::string_view key) const {
    std::string path = string(obj, key);
    if (path.empty() || !resources_) return nullptr;
    auto a = resources_->loadAudio(path);
    if (!a) warn(key, "no audio clip at \"" + path + "\"");
    return a;
}

void LoadContext::reference(const nlohmann::json& obj, std::string_view key, std::function<void(Node*)> assign) {
    const auto* v = member(obj, key);
    if (!v) return;
    if (!v->is_string()) {
        wrongType(key, "a node path relative to the prefab root", *v);
        return;
    }
    // Node and component are noted now, because they may have changed by the time finish() reports
    // a bad path.
    std::string where = node_ ? node_->path() : std::string();
    std::string label = component_.empty() ? std::string(key) : component_ + "." + std::string(key);
    // The 0x1f character parts the node path from the label; finish() cuts the text there again.
    references_.push_back({v->get<std::string>(), where + "\x1f" + label, std::move(assign)});
}

void LoadContext::afterBuild(std::function<void(Node&)> fn) { afterBuild_.push_back(std::move(fn)); }

void LoadContext::finish(Node& root) {
    // The list is moved out first, so an assign that calls reference() cannot disturb the loop;
    // what it queues waits for another finish().
    auto refs = std::move(references_);
    references_.clear();
    for (auto& r : refs) {
        Node* target = (r.path.empty() || r.path == ".") ? &root : root.find(r.path);
        if (!target) {
            auto cut = r.where.find('\x1f');
            // Counted and logged here because warn() would name the current node and component,
            // not those noted with the reference.
            ++warnings_;
            Log::warn(kTag, "\"" + source_ + "\" node \"" + r.where.substr(0, cut) + "\" " + r.where.substr(cut + 1) +
                                ": no node at \"" + r.path + "\" under the prefab root");
        }
        r.assign(target);
    }
    // Taken only after the references have run, so a callback queued by an assign still runs in
    // this pass.
    auto fns = std::move(afterBuild_);
    afterBuild_.clear();
    for (auto& fn : fns) fn(root);
}

}  // namespace engine
