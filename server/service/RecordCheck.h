#pragma once
// Strict reading on top of the wire's forgiving one: a JSON value is compared with what its
// record made of it, and the first member that did not survive (wrong kind, out of range, more
// precision than the record keeps, or unknown when unknown members are refused) is named.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace server::service {

std::optional<std::string> recordDifference(const nlohmann::json& given, const nlohmann::ordered_json& kept,
                                            bool unknownAllowed);

}  // namespace server::service
