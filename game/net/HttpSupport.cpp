/*
 * Turns settings, the system configuration row and the session token into what a game-server
 * request needs, and takes the answers apart again. On the way out makeRequest seals the body and
 * RequestHost::send passes the request to the running engine; on the way back answerText deciphers
 * the body and parseWrapped splits it into code, messages and payload. The ciphers build a fresh
 * envelope per call from a key and the row's IV, so a changed setting or MainData takes effect on
 * the next call. State is limited to the stored token and each host's set of pending ids. Cipher
 * failures travel as results, unreadable JSON as a ParseError.
 */
#include "game/net/HttpSupport.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/LocalStore.h"
#include "game/data/MainData.h"
#include "game/framework/util/SettingKeys.h"
#include "game/services/AndroidSend.h"
#include "protocol/Envelope.h"
#include "protocol/Wire.h"

namespace {

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// With no engine running the setting's built-in fallback is used, so addresses and version can
// still be asked for.
std::string read(const engine::StringSetting& def) {
    engine::Engine* e = engine::Engine::current();
    return e ? e->settings().get(def) : std::string(def.fallback);
}

// The placed MainData, or the defaults of an unplaced one.
template <class F>
auto withMainData(F&& f) {
    // f's result is returned by value, because the defaults below die with this call; an f that
    // returned a pointer into its argument would leave it dangling.
    if (const MainData* md = MainData::Instance()) return f(*md);
    MainData defaults;
    return f(defaults);
}

// The package type selects the row, so credentials follow MainData at each call.
const SysConfig& sysRow() {
    return SysConfig::GetOrFallback(withMainData([](const MainData& m) { return static_cast<int>(m.packageType); }));
}

protocol::Result<protocol::Envelope> envelope(std::string_view key) {
    return protocol::Envelope::make(key, NetIdentity::iv());
}

}  // namespace

namespace HttpConstant {
std::string DEBUG_URL() { return withoutTrailingSlash(read(setting::ServerUrl)); }
std::string RELEASE_URL() {
    // Emptiness is tested on the raw setting, and only an empty one falls back to the server.url
    // address.
    std::string url = read(setting::ServerReleaseUrl);
    return url.empty() ? DEBUG_URL() : withoutTrailingSlash(url);
}
std::string BaseUrl(int serverType) {
    if (serverType == 0) return DEBUG_URL();
    if (serverType == 1) return RELEASE_URL();
    return "";
}
}  // namespace HttpConstant

namespace NetIdentity {
int serverType() {
    return withMainData([](const MainData& m) { return static_cast<int>(m.serverType); });
}
int serverAppID() {
    const SysConfig& row = sysRow();
    // Any non-zero server type takes the release column here and in serverAppKey; both must choose
    // alike, or an app id would travel with the other server's key.
    return serverType() != 0 ? row.releaseID : row.debugID;
}
std::string serverAppKey() {
    const SysConfig& row = sysRow();
    return serverType() != 0 ? row.releaseKey : row.debugKey;
}
std::string iv() { return sysRow().iv; }
std::string packageName() { return sysRow().packageName; }
std::string wdConfigKey() { return sysRow().wd_config; }
std::string appVersion() { return read(setting::AppVersion); }
// Drops the dots and reads the rest as one number: "1.2.3" becomes "123" and then 123, while
// "1.10.0" becomes 1100.
int versionCode() {
    std::string digits;
    for (char c : appVersion())
        if (c != '.') digits += c;
    int code = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // from_chars stops at the first character it cannot use, so "1.2b" leaves end short of the
    // text's end and gives 0. A number too large for int reports an error in ec and gives 0 as
    // well.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return code;
}
std::string deviceId() { return AndroidSend::deviceUniqueId(); }
}  // namespace NetIdentity

namespace AesCbcUtil {
// Goes through the keyed version, so an empty server key ends up as WithDrawManager's appKey, as
// it does in Decipher.
protocol::Result<std::string> Encrypt(std::string_view content) {
    return WdAesCbcUtil::Encrypt(content, NetIdentity::serverAppKey());
}
protocol::Result<std::string> Decipher(std::string_view content) {
    return WdAesCbcUtil::Decipher(content, NetIdentity::serverAppKey());
}
// Builds its envelope straight from the server key; the replacement of an empty key in
// keyOrDefault does not apply here.
protocol::Result<std::string> EncodeQuery(std::string_view configKey, std::string_view appVer, std::string_view appId) {
    auto env = envelope(NetIdentity::serverAppKey());
    if (!env) return protocol::Result<std::string>::failure(env.error());
    return env->sealQuery(configKey, appVer, appId);
}
}  // namespace AesCbcUtil

namespace WdAesCbcUtil {
namespace {
std::string keyOrDefault(std::string_view key) {
    return key.empty() ? WithDrawManager::Instance().appKey : std::string(key);
}
}  // namespace
protocol::Result<std::string> Encrypt(std::string_view content, std::string_view key) {
    // Making the envelope can fail as well as sealing; both errors reach the caller through the
    // same result type, so one check is enough there.
    auto env = envelope(keyOrDefault(key));
    if (!env) return protocol::Result<std::string>::failure(env.error());
    return env->seal(content);
}
protocol::Result<std::string> Decipher(std::string_view content, std::string_view key) {
    auto env = envelope(keyOrDefault(key));
    if (!env) return protocol::Result<std::string>::failure(env.error());
    return env->open(content);
}
protocol::Result<std::string> EncodeQuery(std::string_view configKey, std::string_view appVer, std::string_view appId,
                                          std::string_view key) {
    auto env = envelope(keyOrDefault(key));
    if (!env) return protocol::Result<std::string>::failure(env.error());
    return env->sealQuery(configKey, appVer, appId);
}
}  // namespace WdAesCbcUtil

namespace SessionToken {
std::string get() { return LocalStore::getString(kKey, ""); }
void set(std::string_view token) {
    if (!LocalStore::setString(kKey, token)) engine::Log::error("SessionToken", "session token not stored");
}
void takeFrom(const nlohmann::json& userRecord) {
    if (!userRecord.is_object()) return;
    auto it = userRecord.find(protocol::wire::kSessionTokenMember);
    // An empty or non-text member leaves the held token alone, so a record without a usable token
    // does not end the session.
    if (it != userRecord.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
        set(it->get<std::string>());
}
void addHeader(engine::HttpHeaders& headers) {
    std::string token = get();
    if (!token.empty()) headers.emplace_back(std::string(protocol::wire::kHeaderSessionToken), std::move(token));
}
}  // namespace SessionToken

namespace netsupport {

std::string checkUrl(std::string_view base, std::string_view url) {
    if (url.find("http") != std::string_view::npos) return std::string(url);
    // One slash is taken from the path and one added to the base if it lacks it: "b/" with "/x",
    // and "b" with "x", both give "b/x". An empty base gives "/x".
    if (!url.empty() && url.front() == '/') url.remove_prefix(1);
    std::string out(base);
    if (out.empty() || out.back() != '/') out += '/';
    out += url;
    return out;
}

// Works on the text rather than on parsed JSON, so a body that does not parse can still be masked
// before it is logged.
std::string redact(std::string_view text) {
    std::string out(text);
    const std::string member = "\"" + std::string(protocol::wire::kSessionTokenMember) + "\"";
    // Searching on from at + 1 is valid after a replacement, because the text changes only behind
    // the member name just found.
    for (std::size_t at = out.find(member); at != std::string::npos; at = out.find(member, at + 1)) {
        std::size_t colon = out.find(':', at + member.size());
        if (colon == std::string::npos) break;
        std::size_t open = out.find('"', colon + 1);
        if (open == std::string::npos) break;
        // Walks to the closing quote, stepping two characters over a backslash pair: in "a\"b" the
        // escaped quote is skipped and the whole value is masked.
        std::size_t close = open + 1;
        while (close < out.size() && out[close] != '"') close += out[close] == '\\' ? 2 : 1;
        // In a cut-off text the walk may pass the end, for example after a final backslash; the
        // limit makes the mask cover all that remains.
        if (close >= out.size()) close = out.size();
        out.replace(open + 1, close - open - 1, "***");
    }
    return out;
}

nlohmann::json parseJson(std::string_view text) {
    // Parsing with exceptions off yields a discarded value on bad input, which becomes the
    // ParseError that callers expect.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) throw ParseError("not JSON");
    return j;
}

void RequestHost::send(engine::HttpRequest request, Done done, engine::Http::Progress progress) {
    engine::Engine* e = engine::Engine::current();
    if (!e) {
        engine::HttpResponse none;
        none.error = "no engine";
        // Here done runs before send returns, unlike the normal path, so callers must have their
        // own state ready before they call send.
        if (done) done(std::move(none));
        return;
    }
    engine::Http& http = e->http();
    // Ids left from the former engine could equal ids of the new one, and cancelAll would then
    // cancel the wrong requests.
    if (http_ && http_ != &http) pending_.clear();  // a new engine: the old one dropped them
    http_ = &http;
    // The id is known only once send returns; completions never run inside send.
    auto id = std::make_shared<engine::Http::RequestId>(0);
    *id = http.send(
        std::move(request),
        [this, id, done = std::move(done)](engine::HttpResponse r) {
            // The id goes first, so done may send again, call cancelAll or destroy the host:
            // nothing here touches the host after done.
            pending_.erase(*id);
            if (done) done(std::move(r));
        },
        std::move(progress));
    // A completion inside send would have erased the placeholder 0 and left this id in the set for
    // good.
    pending_.insert(*id);
}

void RequestHost::cancelAll() {
    engine::Engine* e = engine::Engine::current();
    // http_ is used only while it is still the running engine's Http; otherwise the ids are just
    // forgotten, as the pointer may refer to a destroyed object.
    if (e && http_ == &e->http())
        for (auto id : pending_) http_->cancel(id);
    pending_.clear();
}

engine::HttpHeaders commonHeaders(std::string_view packageName, std::string_view appId) {
    namespace w = protocol::wire;
    return {{std::string(w::kHeaderLang), std::string(w::kLangValue)},
            {std::string(w::kHeaderIv), NetIdentity::iv()},
            {std::string(w::kHeaderContentType), std::string(w::kContentTypeValue)},
            {std::string(w::kHeaderPackage), std::string(packageName)},
            {std::string(w::kHeaderAppId), std::string(appId)}};
}

}  // namespace netsupport

namespace netsupport {

Wrapped parseWrapped(std::string_view text) {
    nlohmann::json j = parseJson(text);
    if (!j.is_object()) throw ParseError("answer is not an object");
    Wrapped w;
    auto take = [&](const char* name, auto& out) {
        auto it = j.find(name);
        // A null member counts as absent and keeps its default, so "code": null reads as 0; a
        // member of another kind throws.
        if (it == j.end() || it->is_null()) return;
        using Out = std::decay_t<decltype(out)>;
        if constexpr (std::is_same_v<Out, int>) {
            if (!it->is_number_integer()) throw ParseError(std::string(name) + " is not an integer");
            out = it->template get<int>();
        } else {
            if (!it->is_string()) throw ParseError(std::string(name) + " is not text");
            out = it->template get<std::string>();
        }
    };
    take("code", w.code);
    take("msg", w.msg);
    take("message", w.message);
    // The payload is kept unchecked, since its type is known only to the caller; finishMain
    // converts it once code has been found to be 0.
    if (auto it = j.find("data"); it != j.end()) w.data = *it;
    return w;
}

std::optional<std::string> answerText(const engine::HttpResponse& r, bool encrypted, std::string_view key,
                                      std::string_view tag) {
    if (!encrypted) {
        engine::Log::info(tag, "http>>>res>>>" + redact(r.body));
        return r.body;
    }
    // r.body is sealed text here, so only the deciphered text is worth logging, and it passes
    // through redact first.
    auto plain = WdAesCbcUtil::Decipher(r.body, key);
    if (!plain) {
        engine::Log::error(tag, "answer not deciphered: " + std::string(plain.message()));
        return std::nullopt;
    }
    engine::Log::info(tag, "http>>>res>>>" + redact(*plain));
    return std::move(*plain);
}

}  // namespace netsupport

namespace netsupport {

std::optional<engine::HttpRequest> makeRequest(engine::HttpMethod method, std::string url,
                                               const std::optional<std::string>& param, bool encrypt,
                                               std::string_view key, engine::HttpHeaders headers,
                                               std::string_view tag) {
    engine::HttpRequest req;
    req.method = method;
    req.url = std::move(url);
    req.headers = std::move(headers);
    if (param) {
        if (encrypt) {
            // When sealing fails no request is produced at all, so the plain param is not sent in
            // place of the sealed one. Without a param the body stays empty, even when encrypt is
            // set.
            auto sealed = WdAesCbcUtil::Encrypt(*param, key);
            if (!sealed) {
                engine::Log::warn(tag, "request body not sealed: " + std::string(sealed.message()));
                return std::nullopt;
            }
            req.body = std::move(*sealed);
        } else {
            req.body = *param;
        }
    }
    return req;
}

// Only error is filled in; the status stays at its default, so finishMain treats the answer like
// any other network failure.
engine::HttpResponse notSent(std::string why) {
    engine::HttpResponse r;
    r.error = std::move(why);
    return r;
}

}  // namespace netsupport
