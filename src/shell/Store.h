#pragma once

// The parts every subsystem's store is made of. A store owns its subsystem's rows (cached
// and in memory) and one function per action: the function sends the action once, applies
// the reply to the cache and the rows, and publishes one typed change. Screens observe the
// store for their own life and redraw; they never write the cache themselves. A store lives
// as long as the process, so an action completes whether or not its screen is still open.

#include "core/MVTAccount.h"
#include "shell/ServiceRequest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The changes a store publishes, heard by every observer that still lives. Main thread.
template <class Change>
class ChangeFeed {
public:
    using Handler = std::function<void(const Change& change)>;
    // `handler` hears every change published while the returned token is held: a screen
    // keeps it as a member, so that it hears nothing once it has gone.
    [[nodiscard]] std::shared_ptr<void> observe(Handler handler) {
        auto entry = std::make_shared<Handler>(std::move(handler));
        handlers_.push_back(entry);
        return entry;
    }
    void publish(const Change& change) {
        // A handler may observe or let go meanwhile: the list is read as it was.
        std::vector<std::shared_ptr<Handler>> live;
        for (const auto& weak : handlers_)
            if (auto handler = weak.lock()) live.push_back(handler);
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const auto& w) { return w.expired(); }),
                        handlers_.end());
        for (const auto& handler : live) (*handler)(change);
    }

private:
    std::vector<std::weak_ptr<Handler>> handlers_;
};

// Who an action was sent for. Its reply is applied to that user's stored data whoever has
// signed in since; what it would show is shown only while that user is still signed in.
class ActionSession {
public:
    ActionSession() : userId_(MVTAccount::sharedInstance().userId().value_or("")) {}
    // An action of `userId` from an earlier run: current while that user is signed in.
    explicit ActionSession(std::string userId) : userId_(std::move(userId)) {
        if (MVTAccount::sharedInstance().userId().value_or("") != userId_) stamp_ = SessionStamp::none();
    }
    const std::string& userId() const { return userId_; }
    bool current() const { return stamp_.current(); }

private:
    std::string userId_;
    SessionStamp stamp_;
};

// A read a store sends for `session`'s user (a page, a lookup, a check): `done` hears the reply
// and `failed` a failure only while that user is still signed in, so an answer for an earlier
// account is shown to nobody. Such an answer goes to `earlier` when given (a screen waiting on
// it takes its overlay down) and changes nothing else. Otherwise as sendService.
ServiceRequest sendForSession(const ActionSession& session, const std::string& method, const std::string& url,
                              const platform::Json& param, const SendOptions& options, ReplyHandler done,
                              FailureHandler failed, std::function<void()> earlier = {});
// The same for a route of the table, its "%@" places filled with `values`.
ServiceRequest sendForSession(const ActionSession& session, const Route& route,
                              std::initializer_list<platform::Json> values, const platform::Json& param,
                              const SendOptions& options, ReplyHandler done, FailureHandler failed,
                              std::function<void()> earlier = {});
