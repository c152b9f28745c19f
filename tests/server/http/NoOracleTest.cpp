// A body (or "?en=" query) the server cannot decipher, unpad, decode or parse gets one and the
// same answer whatever is wrong with it, so the answers say nothing about the key or the
// plaintext; neither the answers nor the logs repeat any of the input.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// Planted in bodies, plaintexts and a query. Finding it in a log line proves that input was
// repeated there.
constexpr const char* kMarker = "MARKER-7f3a";

// One request to be refused without a reason. It carries its own headers because some cases break
// a header and leave the body intact.
struct Broken {
    const char* name;
    std::string body;
    httplib::Headers headers;
};

// Gathers the engine's log lines beside those of the rig, so that a test can search both. The sink
// is swapped in before the test body and put back after it.
class NoOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = engine::Log::setSink([this](const engine::LogRecord& r) {
            // The engine may log from the server's threads while the test reads the list, so both
            // sides take the lock.
            std::lock_guard lock(mutex_);
            engineLines_.push_back(r.line);
        });
    }
    // Must happen before the fixture is destroyed: the sink holds this, and engineLines_ is
    // destroyed before rig. A line logged while the server shuts down would otherwise be written
    // to a vector that no longer exists.
    void TearDown() override { engine::Log::setSink(previous_); }

    // Returns a copy, so the caller can walk the lines without holding the lock.
    std::vector<std::string> engineLines() {
        std::lock_guard lock(mutex_);
        return engineLines_;
    }

    ServerRig rig;
    WireClient client{rig.port};

private:
    engine::Log::Sink previous_;
    std::mutex mutex_;
    std::vector<std::string> engineLines_;
};

// Uses the usual IV, so that the key is all that differs from a proper envelope.
std::string withKey(const std::string& key, const std::string& plain) {
    return *protocol::Envelope::make(key, kIv)->seal(plain);
}

TEST_F(NoOracleTest, EveryUndecipherableRequestGetsTheSameAnswerAndNothingIsLogged) {
    auto s = client.login("phone-1");
    const httplib::Headers good = client.headers(s.token);
    // A request that works, as the end of the test confirms. Several cases below are made by
    // damaging it, so their refusal comes from the damage.
    const std::string valid = *client.envelope().seal(
        "{\"user_id\":" + std::to_string(s.id) + ",\"app_id\":101,\"key\":[\"" + kMarker + "\"]}");
    std::string flipped = valid;
    // Base64 ends in at most two padding signs, so the third character from the end is data.
    // Swapping in A or B always changes it and keeps the text valid Base64.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    // Copies the good headers with one replaced; an empty value leaves that header out.
    auto headersWith = [&](const std::string& name, const std::string& value) {
        httplib::Headers h;
        for (const auto& [k, v] : good)
            if (k != name) h.emplace(k, v);
        if (!value.empty()) h.emplace(name, value);
        return h;
    };
    // The cases fail at different stages: Base64, block length, padding, JSON, the kind of the top
    // value, the headers. The megabyte of A is well formed at first sight: it decodes to 786432
    // zero bytes, which is 49152 whole blocks of 16.
    const std::vector<Broken> cases{
        {"empty body", "", good},
        {"not Base64", std::string("!!") + kMarker + "!!", good},
        {"Base64 with a line break", valid.substr(0, 20) + "\n" + valid.substr(20), good},
        {"Base64 without its padding", valid.substr(0, valid.size() - 2), good},
        {"not a whole number of blocks", protocol::base64Encode(std::string(15, 'x')), good},
        {"damaged last block (padding)", flipped, good},
        {"truncated by one block", protocol::base64Encode(protocol::base64Decode(valid)->substr(16)), good},
        {"another key", withKey("another-key-16ch", "{\"marker\":\"" + std::string(kMarker) + "\"}"), good},
        {"not JSON", *client.envelope().seal(std::string("not json ") + kMarker), good},
        {"a JSON list", *client.envelope().seal("[1,2,3]"), good},
        {"a JSON text", *client.envelope().seal("\"" + std::string(kMarker) + "\""), good},
        {"invalid UTF-8 in JSON", *client.envelope().seal("{\"key\":[\"\xff\xfe\"]}"), good},
        {"empty plaintext", *client.envelope().seal(""), good},
        {"a megabyte of Base64 zeros", std::string(1u << 20, 'A'), good},
        {"unknown app_id header", valid, headersWith(std::string(wire::kHeaderAppId), "999")},
        {"no app_id header", valid, headersWith(std::string(wire::kHeaderAppId), "")},
        {"app_id header not a number", valid, headersWith(std::string(wire::kHeaderAppId), "101abc")},
        {"another IV in the header", valid, headersWith(std::string(wire::kHeaderIv), "0000000000000000")},
    };

    std::optional<httplib::Result> first;
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        // Posted through the bare HTTP client, so the damaged body goes out as it is.
        auto r = client.http().Post(path(wire::kGetUserData).c_str(), c.headers, c.body, "application/json");
        ASSERT_TRUE(r);
        // Status, body, length and type are all compared, since a difference in one of them would
        // be enough to tell two cases apart.
        EXPECT_EQ(r->status, sh::Api::kOpaqueStatus);
        EXPECT_EQ(r->body, sh::Api::kOpaqueBody);
        EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(sh::Api::kOpaqueBody.size()));
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain");
    }
    // The same answers for a broken "?en=" query.
    for (const std::string& q : {std::string("?en=%zz"), std::string("?en=AAAA"), std::string("?en=") + kMarker,
                                 "?en=" + protocol::urlEscape(*client.envelope().seal("key=config"))}) {
        SCOPED_TRACE(q);
        // The last of the four queries is sealed with the right key but holds text of the wrong
        // shape. It gets the same answer as the ones that cannot be deciphered.
        auto r = client.http().Get((path(wire::kConfig) + q).c_str(), good);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, sh::Api::kOpaqueStatus);
        EXPECT_EQ(r->body, sh::Api::kOpaqueBody);
    }

    // The valid body still works, and nothing of the input reached any log.
    EXPECT_EQ(client.postRaw(path(wire::kGetUserData), valid, good).code(), 0);
    // Has to come before the lines are read, so that none still waiting to be written escapes the
    // search.
    rig.log.flush();
    std::vector<std::string> lines = rig.lines();
    auto engine = engineLines();
    lines.insert(lines.end(), engine.begin(), engine.end());
    // An empty list would pass the search below without proving anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // Besides the marker, the search covers the key, the IV, the session token, the start of
        // the ciphertext and the en= of a logged query.
        for (const std::string& secret : {std::string(kMarker), std::string(kTestKey), std::string(kIv), s.token,
                                          valid.substr(0, 24), std::string("en=")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_F(NoOracleTest, EachRequestLogsOneJsonLineWithItsUserAndNoQuery) {
    auto s = client.login("phone-1");
    client.get(path(wire::kConfig) + client.query("config"));
    protocol::UserDataGetRequest get;
    get.user_id = s.id;
    get.app_id = static_cast<int>(kTestApp);
    client.post(path(wire::kGetUserData), get, s.token);
    client.http().Get("/healthz");

    auto lines = rig.lines();
    // Four requests, four lines, in the order they were sent: login, configuration, load, health
    // check.
    ASSERT_EQ(lines.size(), 4u);
    std::vector<Json> parsed;
    for (const auto& l : lines) parsed.push_back(Json::parse(l));
    EXPECT_EQ(parsed[0].at("path"), path(wire::kLogin));
    EXPECT_EQ(parsed[0].at("user"), s.id);
    // Equal to the bare path, although the request carried an encrypted query: the query is left
    // out of the line.
    EXPECT_EQ(parsed[1].at("path"), path(wire::kConfig));
    EXPECT_EQ(parsed[1].at("method"), "GET");
    EXPECT_EQ(parsed[2].at("user"), s.id);
    EXPECT_EQ(parsed[3].at("status"), 200);
    for (const Json& j : parsed) {
        // The health check names no user, yet its line has the user member too, so a reader of the
        // log can rely on the same members in each line.
        for (const char* member : {"ts", "method", "path", "status", "user", "us"}) EXPECT_TRUE(j.contains(member));
        EXPECT_GE(j.at("us").get<std::int64_t>(), 0);
    }
}

TEST(RequestLogFormat, AHostilePathStaysOneValidJsonLine) {
    // Holds what could break a JSON line: a quote, a backslash, a line break, a control character,
    // a byte that is not valid UTF-8, and a length of 509 bytes.
    std::string hostile = "/x\"y\\z\n\x01\xff" + std::string(500, 'p');
    std::string line = sh::RequestLog::format({"GET", hostile, 404, 0, 12}, 1);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    Json j = Json::parse(line);
    // The first six characters must survive escaping and parsing unchanged, quote and backslash
    // included.
    EXPECT_EQ(j.at("path").get<std::string>().substr(0, 6), "/x\"y\\z");
    EXPECT_LT(j.at("path").get<std::string>().size(), 220u) << "the path is not cut";
}

}  // namespace
