#pragma once
// LogicBase<T>: base of the game's logic components. It adds nothing of its own; the component
// is one instance on a persistent node of its own, reached through T::Ins().

#include "game/framework/util/SingletonObject.h"

template <class T>
class LogicBase : public SingletonObject<T> {};
