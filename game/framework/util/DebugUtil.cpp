/*
 * Hands each call straight to the engine log at the matching level, with no switch in between.
 */
#include "game/framework/util/DebugUtil.h"

#include "engine/core/Log.h"

void DebugUtil::Log(std::string_view tag, std::string_view msg) { engine::Log::info(tag, msg); }

void DebugUtil::LogWarn(std::string_view tag, std::string_view msg) { engine::Log::warn(tag, msg); }

void DebugUtil::LogError(std::string_view tag, std::string_view msg) { engine::Log::error(tag, msg); }
