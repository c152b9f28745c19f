#include "game/framework/msg/IMsgSender.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

std::string IMsgSender::MsgSenderText() const {
    if (const auto* c = dynamic_cast<const engine::Component*>(this)) {
        std::string type(c->typeName());
        // engine() is null when the component sits on no node, so node() is only read when safe.
        if (c->engine()) return c->node().name() + " (" + type + ")";
        return type;
    }
    int status = 0;
    const std::type_info& type = typeid(*this);
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}
