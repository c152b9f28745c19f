#pragma once
// The build's configuration, set on an object of the first scene: which server (test or
// release), which package (the row of the system configuration table) and the channel it was
// built for (the game asks the host for the channel instead). Stores nothing.
//
// getConfig, serverAppID and serverAppKey read the system configuration table, which is passed
// as the template argument (default: the game's SysConfig, declared where the tables live):
// any type with a static Get(int id) that returns a row pointer, or null when there is no row.

#include "game/framework/util/SingletonPlaced.h"

enum class ServerType { DEBUG = 0, RELEASE = 1 };
enum class PackageType { defaul = 1, douyin = 2 };
enum class ChannelType { toutiao = 0, KUAISHOU = 1, yingyongbao = 2, guangdiantong = 3, kuaidaiyan = 4, share = 5 };

struct SysConfig;

class MainData : public SingletonPlaced<MainData> {
public:
    ServerType serverType = ServerType::DEBUG;
    PackageType packageType = PackageType::defaul;
    ChannelType channelType = ChannelType::toutiao;

    template <class Table = SysConfig>
    auto getConfig() const {
        return Table::Get(static_cast<int>(packageType));
    }
    // 0 when the table has no row for this package.
    template <class Table = SysConfig>
    int serverAppID() const {
        auto row = getConfig<Table>();
        if (!row) return 0;
        return serverType == ServerType::RELEASE ? row->releaseID : row->debugID;
    }
    // Empty when the table has no row for this package.
    template <class Table = SysConfig>
    auto serverAppKey() const -> decltype(getConfig<Table>()->releaseKey) {
        auto row = getConfig<Table>();
        if (!row) return {};
        return serverType == ServerType::RELEASE ? row->releaseKey : row->debugKey;
    }
};
