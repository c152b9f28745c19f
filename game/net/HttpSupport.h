#pragma once
// What the game-server clients share: the server addresses and credentials of this build, the
// body cipher, the session token, payload parsing and the set of requests a client component
// hosts (dropped, without their callbacks, when the component goes).
//
// Every request goes through the running engine's Http, so completions run on the main thread
// inside the frame that notices them.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "protocol/Result.h"

#if __has_include("protocol/Fields.h")
#include "protocol/Fields.h"
#define SHOPLINK_HAVE_PROTOCOL_FIELDS 1
#endif

enum class ServerType;

// The game server's base URLs by server kind (settings server.url and server.releaseUrl, which
// falls back to server.url; no trailing "/").
namespace HttpConstant {
std::string DEBUG_URL();
std::string RELEASE_URL();
// DEBUG_URL for 0, RELEASE_URL for 1, empty for anything else.
std::string BaseUrl(int serverType);
}  // namespace HttpConstant

// The build's credentials (MainData and its system configuration row; defaults when no MainData
// is placed).
namespace NetIdentity {
int serverType();  // MainData.serverType as a number
int serverAppID();
std::string serverAppKey();
std::string iv();
std::string packageName();
std::string wdConfigKey();
std::string appVersion();  // "1.2.3"
int versionCode();         // 123; 0 when the version is not digits and dots
std::string deviceId();
}  // namespace NetIdentity

// AES-CBC with the build's key (or an explicit one) and IV, Base64 text outside.
namespace AesCbcUtil {
protocol::Result<std::string> Encrypt(std::string_view content);
protocol::Result<std::string> Decipher(std::string_view content);
// The escaped value of "?en=" for key={0}&app_ver={1}&app_id={2}.
protocol::Result<std::string> EncodeQuery(std::string_view configKey, std::string_view appVer, std::string_view appId);
}  // namespace AesCbcUtil
namespace WdAesCbcUtil {
// An empty key means WithDrawManager.appKey.
protocol::Result<std::string> Encrypt(std::string_view content, std::string_view key);
protocol::Result<std::string> Decipher(std::string_view content, std::string_view key);
protocol::Result<std::string> EncodeQuery(std::string_view configKey, std::string_view appVer, std::string_view appId,
                                          std::string_view key);
}  // namespace WdAesCbcUtil

// The credential the login and bind answers carry; later requests send it as "Session-Token".
// Kept in the local store so a restart needs no new login before its first request.
namespace SessionToken {
inline constexpr const char* kKey = "key_comm_session_token";
std::string get();
void set(std::string_view token);
// Takes the token from a login answer's user record, when it carries one.
void takeFrom(const nlohmann::json& userRecord);
// Adds the header when a token is held.
void addHeader(engine::HttpHeaders& headers);
}  // namespace SessionToken

namespace netsupport {

// checkUrl of the clients: a URL containing "http" is kept; otherwise one leading "/" goes and
// the path is appended to base with one "/" between.
std::string checkUrl(std::string_view base, std::string_view url);

// The text with the values of credential members ("session_token") masked, for the log.
std::string redact(std::string_view text);

// A payload that is not of the expected kind.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Payload kinds: std::string takes any text unparsed; nlohmann::json any value; int and
// int64_t numbers; records with a static fromJson(json) or a protocol field table objects.
template <class T>
inline constexpr bool kTakesText = std::is_same_v<T, std::string>;

template <class T>
T payloadFrom(const nlohmann::json& j) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return j;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return j.is_string() ? j.get<std::string>() : j.dump();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) throw ParseError("payload is not an integer");
        return j.get<T>();
    } else if constexpr (requires { T::fromJson(j); }) {
        if (!j.is_object()) throw ParseError("payload is not an object");
        return T::fromJson(j);
    }
#ifdef SHOPLINK_HAVE_PROTOCOL_FIELDS
    else if constexpr (protocol::Record<T>) {
        if (!j.is_object()) throw ParseError("payload is not an object");
        return protocol::fromJson<T>(j);
    }
#endif
    else {
        static_assert(!sizeof(T*), "no payload reader for this type");
    }
}

// Parses text as JSON, throwing ParseError.
nlohmann::json parseJson(std::string_view text);

// The requests of one client component. Each is cancelled when the host goes, so no callback
// reaches a destroyed owner.
class RequestHost {
public:
    using Done = std::function<void(engine::HttpResponse)>;
    RequestHost() = default;
    RequestHost(const RequestHost&) : RequestHost() {}
    RequestHost& operator=(const RequestHost&) { return *this; }
    ~RequestHost() { cancelAll(); }

    // Without a running engine the callback gets a status-0 answer at once.
    void send(engine::HttpRequest request, Done done, engine::Http::Progress progress = {});
    void cancelAll();
    std::size_t pending() const { return pending_.size(); }

private:
    std::set<engine::Http::RequestId> pending_;
    engine::Http* http_ = nullptr;
};

// The common header table.
engine::HttpHeaders commonHeaders(std::string_view packageName, std::string_view appId);

}  // namespace netsupport

namespace netsupport {

// One wrapper answer: code, the two message members and the payload's JSON (null when absent).
struct Wrapped {
    int code = 0;
    std::string msg;
    std::string message;
    nlohmann::json data;
};
// Throws ParseError when the text is not a JSON object or a member is of the wrong kind.
Wrapped parseWrapped(std::string_view text);

// The body of an answer, deciphered when asked; nullopt (logged under tag) when it cannot be.
std::optional<std::string> answerText(const engine::HttpResponse& r, bool encrypted, std::string_view key,
                                      std::string_view tag);

template <class T>
using Answer = std::function<void(bool success, const std::string& msg, std::optional<T> data)>;

// The main and withdrawal clients' reading of an answer. errorText turns a refused wrapper
// (code, msg, message) into the callback's message.
template <class T>
void finishMain(const engine::HttpResponse& r, bool encrypted, bool needWrap, std::string_view key,
                std::string_view tag, const std::function<std::string(const Wrapped&)>& errorText,
                const Answer<T>& done) {
    if (!done) return;
    if (r.status != 200) return done(false, "网络错误", std::nullopt);
    auto text = answerText(r, encrypted, key, tag);
    if (!text) return done(false, "解析错误", std::nullopt);
    if constexpr (kTakesText<T>) {
        return done(true, "success", std::move(*text));
    } else {
        std::optional<T> value;
        try {
            if (!needWrap) {
                value = payloadFrom<T>(parseJson(*text));
            } else {
                Wrapped w = parseWrapped(*text);
                if (w.code != 0) return done(false, errorText(w), std::nullopt);
                if (!w.data.is_null()) value = payloadFrom<T>(w.data);
            }
        } catch (const std::exception& e) {
            engine::Log::error(tag, std::string("answer not readable: ") + e.what());
            return done(false, "解析错误", std::nullopt);
        }
        done(true, "success", std::move(value));
    }
}

template <class T>
using Answer2 = std::function<void(bool success, std::optional<T> data)>;

}  // namespace netsupport

namespace netsupport {
// A request with its body (the param, sealed when asked) and headers; nullopt (logged) when the
// body cannot be sealed (no key configured).
std::optional<engine::HttpRequest> makeRequest(engine::HttpMethod method, std::string url,
                                               const std::optional<std::string>& param, bool encrypt,
                                               std::string_view key, engine::HttpHeaders headers,
                                               std::string_view tag);
// A status-0 answer for requests that never left.
engine::HttpResponse notSent(std::string why);
}  // namespace netsupport

namespace netsupport {
// A stored record as text and back, for the record types of either form: members toJson/parse
// or a protocol field table.
template <class R>
std::string recordText(const R& r) {
    if constexpr (requires { r.toJson(); }) return r.toJson().dump();
#ifdef SHOPLINK_HAVE_PROTOCOL_FIELDS
    else return protocol::toText(r);
#endif
}
template <class R>
std::optional<R> parseRecord(std::string_view text) {
    if constexpr (requires { R::parse(text); }) return R::parse(text);
#ifdef SHOPLINK_HAVE_PROTOCOL_FIELDS
    else return protocol::parse<R>(text);
#endif
}
}  // namespace netsupport
