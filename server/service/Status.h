#pragma once
// What a service call answers: a code the wire wrapper carries and a text for the developer.
// Code 0 is success; the others are this server's own and never collide with the codes the
// client gives a meaning of its own (7, 200 and the withdrawal table's 100000xx).

#include <string>
#include <utility>

namespace server::service {

enum class Code : int {
    Ok = 0,
    BadRequest = 1001,     // a member is missing, too long or of a form the server refuses
    Unauthorized = 1002,   // no session, an expired one, or one for another user
    NotFound = 1003,       // no such user or configuration key
    Conflict = 1004,       // the request contradicts what is stored (a reference used for another amount)
    TooLarge = 1005,       // a value above the server's limit
    Refused = 1006,        // a rule says no (a debit below zero)
    Unavailable = 5000,    // the store failed; trying again later may work
};

struct Status {
    Code code = Code::Ok;
    std::string message;

    bool ok() const { return code == Code::Ok; }
    static Status success() { return {}; }
    static Status error(Code code, std::string message) { return {code, std::move(message)}; }
};

template <class T>
struct Outcome {
    Status status;
    T value{};

    bool ok() const { return status.ok(); }
    static Outcome success(T v) { return {Status::success(), std::move(v)}; }
    static Outcome failure(Status s) { return {std::move(s), T{}}; }
    static Outcome failure(Code code, std::string message) { return {Status::error(code, std::move(message)), T{}}; }
};

}  // namespace server::service
