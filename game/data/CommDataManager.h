#pragma once
// The cash balance the player sees, in yuan with two decimals, and a few counters and flags.
//
// The balance is decimal text ("F2") under "key_comm_current_money". setCurrentMoney cuts to
// whole cents (2.999 is stored as 2.99); addCurrentMoney rounds the sum half away from zero
// (2.00 + 0.999 is stored as 3.00). A stored text that is not a decimal reads as 0 and is logged.

#include "protocol/Decimal.h"
#include "game/framework/util/Singleton.h"

class CommDataManager : public Singleton<CommDataManager> {
public:
    static constexpr const char* kCurrentMoney = "key_comm_current_money";
    static constexpr const char* kGiveUpRedBagNum = "key_comm_give_up_red_bag_num";
    static constexpr const char* kCountShowHome = "key_count_show_home";
    static constexpr const char* kCgg = "key_comm_cgg";
    static constexpr const char* kRvCount = "key_rv_count";
    static constexpr const char* kDeviceCheck = "key_comm_device_check";
    static constexpr const char* kRiskCheck = "key_comm_risk_check";
    static constexpr const char* kMusicMute = "key_comm_music_mute";
    static constexpr const char* kAudioMute = "key_comm_audio_mute";
    static constexpr const char* kShock = "key_comm_music_shock";
    static constexpr const char* kAgreeXy = "key_agree_xy";

    // Both return false (logged) when the store did not keep the value.
    bool setCurrentMoney(Decimal m);
    bool addCurrentMoney(Decimal m);
    Decimal getCurrentMoney();

    void addGiveUpNum();
    int getGiveUpNum();
    void addHomeShow();
    int getHomeShow();

    void setCgg(bool show);
    bool isShowCgg();

    // -1 counts one more locally; any other value is the server's count.
    void setRvCount(int count);
    int getRvCount();

    // Verdicts of the device check and the risk check; 0 means nothing was found.
    void setDeviceCheckFlag(int flag);
    void setRiskCheckFlag(int flag);
    bool isNormalUser();

    bool isMusicMute();
    void setMusicMute(bool mute);
    bool isAudioMute();
    void setAudioMute(bool mute);
    bool isShock();
    void setShock(bool shock);
    bool isAgreeXy();
    void agreeXy();

private:
    friend class Singleton<CommDataManager>;
    CommDataManager() = default;

    bool storeMoney(Decimal m);
};
