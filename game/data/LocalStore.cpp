/*
 * Static access to the current engine's preferences that adds a range check to integer reads and a
 * log line to failed writes. Each call fetches the store again through prefs(), so an engine has
 * to be current whenever one is made. Writes and deletes pass their result through checked, which
 * logs a failure under its key and returns the result unchanged. Bools are a text layer on top of
 * getString and setString.
 */
#include "game/data/LocalStore.h"

#include <cassert>
#include <limits>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"

namespace {

constexpr std::string_view kTag = "LocalStore";

// "'key' <text>" built by appending (GCC 12 warns falsely about chained string additions).
std::string aboutKey(std::string_view key, std::string_view text) {
    // The 3 extra characters are the two quotes and the space.
    std::string line;
    line.reserve(key.size() + text.size() + 3);
    line.append("'").append(key).append("' ").append(text);
    return line;
}

bool checked(bool ok, std::string_view key) {
    if (!ok) engine::Log::error(kTag, aboutKey(key, "was not stored"));
    return ok;
}

// Folds only A to Z, so the outcome does not depend on the locale.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The reference comes from the engine that is current at this moment; one that is kept would not
// follow a change of engine.
engine::Prefs& LocalStore::prefs() {
    engine::Engine* e = engine::Engine::current();
    assert(e && "the local store needs a running engine (engine::Engine::current())");
    return e->prefs();
}

int LocalStore::getInt(std::string_view key, int fallback) {
    // Read as 64 bits so that a value too large for int is noticed instead of being cut by the
    // cast: 2147483648 gives the fallback.
    std::int64_t v = prefs().getInt(key, fallback);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        engine::Log::warn(kTag, aboutKey(key, "holds " + std::to_string(v) + ", outside 32 bits; using the default"));
        return fallback;
    }
    return static_cast<int>(v);
}

float LocalStore::getFloat(std::string_view key, float fallback) {
    return static_cast<float>(prefs().getFloat(key, fallback));
}

std::string LocalStore::getString(std::string_view key, std::string_view fallback) {
    return prefs().getString(key, fallback);
}

bool LocalStore::getBoolText(std::string_view key, bool fallback) {
    // The fallback goes in as text, so an absent key takes the same path as a stored value and
    // returns the fallback without a warning.
    std::string text = getString(key, fallback ? "true" : "false");
    if (equalsIgnoreCase(text, "true")) return true;
    if (equalsIgnoreCase(text, "false")) return false;
    engine::Log::warn(kTag, aboutKey(key, "holds \"" + text + "\", not a bool; using the default"));
    return fallback;
}

bool LocalStore::setInt(std::string_view key, int value) { return checked(prefs().setInt(key, value), key); }

bool LocalStore::setFloat(std::string_view key, float value) {
    return checked(prefs().setFloat(key, value), key);
}

bool LocalStore::setString(std::string_view key, std::string_view value) {
    return checked(prefs().setString(key, value), key);
}

bool LocalStore::setBoolText(std::string_view key, bool value) { return setString(key, value ? "True" : "False"); }

bool LocalStore::hasKey(std::string_view key) { return prefs().hasKey(key); }

bool LocalStore::deleteKey(std::string_view key) { return checked(prefs().deleteKey(key), key); }

// No single key applies here, so the bracketed text takes its place in the log line.
bool LocalStore::deleteAll() { return checked(prefs().deleteAll(), "(all keys)"); }
