#pragma once
// Every wire record in one include.

#include "protocol/AccountRecords.h"
#include "protocol/CommConfigBean.h"
#include "protocol/InviteRecords.h"
#include "protocol/LegacyRecords.h"
#include "protocol/RewardRecords.h"
#include "protocol/TimeRecords.h"
#include "protocol/UserNetInfo.h"
#include "protocol/WithdrawRecords.h"
#include "protocol/Wrappers.h"
