#pragma once

// The parts every subsystem's store is made of. A store owns its subsystem's rows (cached
// and in memory) and one function per action: the function sends the action once, applies
// the reply to the cache and the rows, and publishes one typed change. Screens observe the
// store for their own life and redraw; they never write the cache themselves. A store lives
// as long as the process, so an action completes whether or not its screen is still open.

#include "core/MVTAccount.h"
#include "store/ServiceRequest.h"

#include <nlohmann/json_fwd.hpp>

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
    // A read that belongs to no user (the app's newest version): current whoever has signed
    // in since it was sent.
    static ActionSession anyone() {
        ActionSession session;
        session.anyone_ = true;
        return session;
    }
    const std::string& userId() const { return userId_; }
    bool current() const { return anyone_ || stamp_.current(); }

private:
    std::string userId_;
    SessionStamp stamp_;
    bool anyone_ = false;
};

// The one way a store reads the service (a page, a list, a check, a record): sent for
// `session`'s user, `done` hears the reply and `failed` a failure only while that user is still
// signed in, so an answer for an earlier account is shown to nobody and changes nothing. Such
// an answer goes to `earlier` when given (a screen waiting on it takes its overlay down).
// Otherwise as sendService. A store's lookups read through store_action's readers instead:
// what they find belongs to the action's user whoever has signed in since.
ServiceRequest sendForSession(const ActionSession& session, const std::string& method, const std::string& url,
                              const platform::Json& param, const SendOptions& options, ReplyHandler done,
                              FailureHandler failed, std::function<void()> earlier = {});
// The same for a route of the table, its "%@" places filled with `values`.
ServiceRequest sendForSession(const ActionSession& session, const Route& route,
                              std::initializer_list<platform::Json> values, const platform::Json& param,
                              const SendOptions& options, ReplyHandler done, FailureHandler failed,
                              std::function<void()> earlier = {});

// A read no request can be made for (an id that is no path segment): `failed` hears it on the
// next turn, as a read whose request could not be made, unless the request given back is
// cancelled first. For a read whose screen tells a failed read from an offline one.
ServiceRequest unsentRead(FailureHandler failed);

// The same, the reply made the store's record by `read` (ProfileRead::fromReply, say) before
// `done` hears it: the caller names what the read answers, sendForSession<ProfileRead>(...).
template <class Answer>
ServiceRequest sendForSession(const ActionSession& session, const Route& route,
                              std::initializer_list<platform::Json> values, const platform::Json& param,
                              const SendOptions& options, std::function<Answer(const ServiceReply& reply)> read,
                              std::function<void(const Answer& answer)> done, FailureHandler failed,
                              std::function<void()> earlier = {}) {
    return sendForSession(
        session, route, values, param, options,
        [read = std::move(read), done = std::move(done)](const ServiceReply& reply) {
            if (done) done(read(reply));
        },
        std::move(failed), std::move(earlier));
}
