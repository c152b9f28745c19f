#pragma once
// The answer wrappers of the game server's clients, each around a payload T. `data` is null when
// the answer carries none (refusals, and some successes). With T = std::string the payload is
// taken as it comes: a JSON string gives its text, any other value its JSON text, unparsed.
//
// Success codes differ by client: 0 for the main, withdrawal and share clients, 0 or 200 for the
// legacy one; the answers of ShareModel count as success whatever their code.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "protocol/Fields.h"

namespace protocol {

template <class T>
struct BaseModel {
    static constexpr std::string_view kName = "BaseModel";
    std::string msg;
    int code = 0;
    std::optional<T> data;

    static constexpr auto wireFields() {
        return std::tuple{field("msg", &BaseModel::msg), field("code", &BaseModel::code),
                          payload("data", &BaseModel::data)};
    }
    bool operator==(const BaseModel&) const = default;
};

template <class T>
struct WithDrawBaseModel {
    static constexpr std::string_view kName = "WithDrawBaseModel";
    std::string msg;
    int code = 0;
    std::string message;
    std::optional<T> data;

    static constexpr auto wireFields() {
        return std::tuple{field("msg", &WithDrawBaseModel::msg), field("code", &WithDrawBaseModel::code),
                          field("message", &WithDrawBaseModel::message), payload("data", &WithDrawBaseModel::data)};
    }
    bool operator==(const WithDrawBaseModel&) const = default;
};

template <class T>
struct ShareBaseModel {
    static constexpr std::string_view kName = "ShareBaseModel";
    int code = 0;
    std::string message;
    std::optional<T> data;

    static constexpr auto wireFields() {
        return std::tuple{field("code", &ShareBaseModel::code), field("message", &ShareBaseModel::message),
                          payload("data", &ShareBaseModel::data)};
    }
    bool operator==(const ShareBaseModel&) const = default;
};

template <class T>
struct ShareModel {
    static constexpr std::string_view kName = "ShareModel";
    int code = 0;
    std::string message;
    int ttl = 0;
    std::optional<T> data;

    static constexpr auto wireFields() {
        return std::tuple{field("code", &ShareModel::code), field("message", &ShareModel::message),
                          field("ttl", &ShareModel::ttl), payload("data", &ShareModel::data)};
    }
    bool operator==(const ShareModel&) const = default;
};

// The inner payload of a refused withdrawal: the payment service's own answer.
struct ResponseError {
    static constexpr std::string_view kName = "ResponseError";
    std::string return_code;
    std::string return_msg;
    std::string result_code;
    std::string payment_no;
    std::string payment_time;
    std::string partner_trade_no;
    std::string err_code;
    std::string err_code_des;

    static constexpr auto wireFields() {
        using R = ResponseError;
        return std::tuple{field("return_code", &R::return_code),   field("return_msg", &R::return_msg),
                          field("result_code", &R::result_code),   field("payment_no", &R::payment_no),
                          field("payment_time", &R::payment_time), field("partner_trade_no", &R::partner_trade_no),
                          field("err_code", &R::err_code),         field("err_code_des", &R::err_code_des)};
    }
    bool operator==(const ResponseError&) const = default;
};

}  // namespace protocol
