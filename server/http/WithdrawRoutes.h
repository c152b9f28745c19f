#pragma once
// The withdrawal routes, on the game API's apps and envelope: the application
// ("en/set/userwithdraw") and the list of past applications ("en/get/userwithdraw"). Answers are
// WithDrawBaseModel wrappers: code 0, or a code of the client's withdrawal error table with its
// text in msg (and, for 7, the payment service's answer in message).

#include <httplib.h>

#include "server/http/Api.h"
#include "server/service/Withdrawals.h"

namespace server::http {

void installWithdrawRoutes(httplib::Server& server, const Api& api, service::Withdrawals& withdrawals);

}  // namespace server::http
