#pragma once
// One drawn order together with the data of the level it belongs to.

#include <string>

class CustomerTaskBase {
public:
    std::string TaskSprit;  // picture of the goods: "Texture/" + shop id + "/" + kind
    int TaskNumber = 0;     // units wanted
    int TaskIndex = 0;      // goods kind (a tile level)
    int LeveComplete = 0;   // customers to serve in the level (clientNum)
    int StepNum = 0;        // moves of the level (stepNum)
    int reviveStep = 0;
    int level_id = 0;
    int shopid = 0;
    int shoplevel = 0;      // 1-based level number inside the shop
};
