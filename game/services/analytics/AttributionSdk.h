#pragma once
// The attribution service as the game sees it: collection switches, start, the customer user id,
// events with text values, and the install's conversion data answered to a listener on the main
// thread. The program binds an implementation; safe to call from any thread.

#include <map>
#include <string>

class AttributionConversionListener {
public:
    virtual ~AttributionConversionListener() = default;
    virtual void onConversionDataSuccess(const std::string& json) = 0;
    virtual void onConversionDataFail(const std::string& error) = 0;
    virtual void onAppOpenAttribution(const std::string& json) = 0;
    virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

class AttributionSdk {
public:
    using Values = std::map<std::string, std::string>;

    virtual ~AttributionSdk() = default;

    virtual void setCollectIMEI(bool on) = 0;
    virtual void setCollectAndroidID(bool on) = 0;
    virtual void setCollectOaid(bool on) = 0;
    virtual void setOutOfStore(const std::string& storeName) = 0;
    virtual void setDebug(bool on) = 0;
    // `listener` (may be null) receives the conversion data; forget it before it goes away.
    virtual void init(const std::string& devKey, AttributionConversionListener* listener) = 0;
    virtual void forgetListener(AttributionConversionListener* listener) = 0;
    virtual void start() = 0;
    virtual bool isStarted() const = 0;

    virtual void setCustomerUserId(const std::string& id) = 0;
    // False (nothing recorded) before start().
    virtual bool logEvent(const std::string& name, const Values& values) = 0;

    virtual std::string outOfStore() const = 0;
};
