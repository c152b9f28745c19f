#pragma once
// Payload of a data model's value-change notification: which key changed and its new value.

#include <any>
#include <string>
#include <utility>

struct ValueUpdateEventArgs {
    ValueUpdateEventArgs() = default;
    ValueUpdateEventArgs(std::string k, std::any value) : key(std::move(k)), newValue(std::move(value)) {}

    std::string key;
    std::any newValue;
};
