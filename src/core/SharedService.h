#pragma once

// How a screen finds an app service without knowing the application delegate.
//
// SharedInstance: a service whose state lives in this library (the banner, the voice
// player). Every application delegate holds one of its own; the app's one delegate shares
// its instance with the screens (or takes the one the screens already use), and a screen
// that comes first gets one made on first use.
//
// RegisteredService: a service the application delegate itself implements (the account
// session, the upload queues): the app's one delegate registers itself when it is made.

#include <memory>

template <class Service>
class SharedInstance {
public:
    static std::shared_ptr<Service> shared() {
        auto& instance = slot();
        if (!instance) instance = std::make_shared<Service>();
        return instance;
    }
    // The shared instance when there is one already; otherwise `own` becomes it.
    static std::shared_ptr<Service> share(const std::shared_ptr<Service>& own) {
        auto& instance = slot();
        if (!instance) instance = own;
        return instance;
    }

private:
    static std::shared_ptr<Service>& slot() {
        static std::shared_ptr<Service> instance;
        return instance;
    }
};

template <class Service>
class RegisteredService {
public:
    virtual ~RegisteredService() = default;
    // The registered implementation; nothing before the app's delegate is made.
    static std::shared_ptr<Service> shared() { return slot().lock(); }
    static void registerShared(const std::shared_ptr<Service>& service) { slot() = service; }

private:
    static std::weak_ptr<Service>& slot() {
        static std::weak_ptr<Service> service;
        return service;
    }
};
