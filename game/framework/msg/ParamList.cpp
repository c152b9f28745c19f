/*
 * Turns the type held in a payload slot into readable text and logs reads that do not fit, for
 * example "[0] read as int, but it holds std::string".
 */
#include "game/framework/msg/ParamList.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "game/framework/util/DebugUtil.h"

namespace {
// std::string is answered first because its demangled name is a long template. The demangler
// allocates its result with malloc, hence std::free; if it fails, the raw type name is returned.
std::string readable(const std::type_info& type) {
    if (type == typeid(std::string)) return "std::string";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}
}  // namespace

std::string ParamList::typeNameAt(std::size_t index) const {
    if (index >= values_.size()) return "none";
    if (!values_[index].has_value()) return "empty";
    return readable(values_[index].type());
}

void ParamList::logMiss(std::size_t index, const std::type_info& wanted) const {
    std::string text = "[" + std::to_string(index) + "] read as " + readable(wanted) + ", but ";
    if (index >= values_.size())
        text += "the list has " + std::to_string(values_.size()) + " values";
    else
        text += "it holds " + typeNameAt(index);
    DebugUtil::LogWarn("ParamList", text);
}
