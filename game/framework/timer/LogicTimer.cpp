#include "game/framework/timer/LogicTimer.h"

#include "game/framework/timer/TimerManager.h"

void LogicTimer::KillSelf(bool isExecute) {
    // Existing(), not Ins(): a view killing its timer in onDestroy during shutdown must not
    // build a new manager.
    if (TimerManager* manager = TimerManager::Existing()) manager->KillTimer(EventID, isExecute);
}
