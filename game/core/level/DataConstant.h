#pragma once
// Counters the dialogs share for the life of the process (never stored; 0 at start).

struct DataConstant {
    static inline int NUMBER_LEVEL_PASS = 0;         // level-passed dialog openings
    static inline int CURRENT_LEVEL_SHOW_INTER = 0;  // reset by the level-passed dialog
    static inline int NUMBER_SHOW_RED = 0;
    static inline int NUMBER_RED_OPEN_NUM = 0;
};
