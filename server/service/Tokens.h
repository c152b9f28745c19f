#pragma once
// Session tokens: 32 random bytes from the system's generator, as 64 hex digits. The store keeps
// only their SHA-256, so a copy of the database logs nobody in.

#include <string>
#include <string_view>

namespace server::service {

std::string newSessionToken();
std::string hashToken(std::string_view token);  // hex SHA-256

}  // namespace server::service
