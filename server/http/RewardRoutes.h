#pragma once
// The reward routes: the ad network's signed server-to-server callback (a plain GET, answered in
// plain text: 200 stored or already stored, 400 malformed or stale, 403 key or signature, 409 the
// id stored with other members) and, on the game API's envelope, the client's impression check
// ("en/check/imp_callback") and named rewards ("en/get/server_reward"). A request whose input
// the server refuses gets a wrapper with a non-zero code; a well-formed request that earns
// nothing gets code 0 with isValid false.

#include <httplib.h>

#include "server/http/Api.h"
#include "server/service/Rewards.h"

namespace server::http {

void installRewardRoutes(httplib::Server& server, const Api& api, service::Rewards& rewards);

}  // namespace server::http
