#pragma once
// The invitation routes on the game API's envelope: masters and apprentices, contribution
// reports, the contribution record and a day's ranking. Answers are ShareModel wrappers; a
// request the rules refuse gets a non-zero code, a message and (for the reports and the bind)
// effect 0, so a client that reads only the effect books nothing.

#include <httplib.h>

#include "server/http/Api.h"
#include "server/service/Invites.h"

namespace server::http {

void installShareRoutes(httplib::Server& server, const Api& api, service::Invites& invites);

}  // namespace server::http
