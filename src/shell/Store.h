#pragma once

// The parts every subsystem's store is made of. A store owns its subsystem's rows (cached
// and in memory) and one function per action: the function sends the action once, applies
// the reply to the cache and the rows, and publishes one typed change. Screens observe the
// store for their own life and redraw; they never write the cache themselves. A store lives
// as long as the process, so an action completes whether or not its screen is still open.

#include "core/MVTAccount.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace store_action {
// Tests: a process that quits forgets what it had on its way (see StoreAction.h).
void forgetForTests();
}  // namespace store_action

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

// The actions on their way, by a key naming the action and its item ("praise 42"): a send
// control takes one tap until its outcome.
class ActionsInFlight {
public:
    ActionsInFlight() { all().push_back(this); }
    ~ActionsInFlight() { std::erase(all(), this); }
    ActionsInFlight(const ActionsInFlight&) = delete;
    ActionsInFlight& operator=(const ActionsInFlight&) = delete;
    // A program that quits forgets what it had on its way; a test that plays a quit and a
    // new start within one process forgets it so.
    static void forgetAllForTests() {
        for (auto* actions : all()) actions->keys_.clear();
        store_action::forgetForTests();
    }

    // False, and nothing noted, when the action is already on its way.
    bool begin(const std::string& key) { return keys_.insert(key).second; }
    void end(const std::string& key) { keys_.erase(key); }
    bool running(const std::string& key) const { return keys_.count(key) > 0; }

private:
    static std::vector<ActionsInFlight*>& all() {
        static std::vector<ActionsInFlight*> list;
        return list;
    }
    std::set<std::string> keys_;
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

// The actions on their way, kept on disk until their outcome is known: a program that quits
// (or is killed) before an action's reply knows at its next start which actions the service
// may have done, and each store asks the service what it now holds, never sending the action
// again. Entries are the user's; they are looked up once that user is signed in again.
class ActionJournal {
public:
    // What a store does with an entry left from an earlier run: looks the item up and
    // applies what the service holds, then calls `done` (the entry is dropped then).
    using Reconcile = std::function<void(const nlohmann::json& entry, std::function<void()> done)>;

    // Notes `action` on `itemId` for `userId` by `store` (with what the store needs to look it
    // up later, `detail`), before the request goes out; returns the entry's key.
    static std::string begin(const std::string& store, const std::string& action, const std::string& itemId,
                             const std::string& userId, const nlohmann::json& detail = nlohmann::json::object());
    // The outcome is known: the entry goes.
    static void end(const std::string& key);
    // The entries of every store for `userId` left from an earlier run, reconciled by their
    // stores' functions (registered as each store is made).
    // First, each store's resumer takes up what it keeps stored for `userId` (uploads a quit
    // cut short).
    static void reconcileFor(const std::string& userId);
    static void setReconciler(const std::string& store, Reconcile reconcile);
    // What a store takes up for a user as that user is signed in again: its own stored
    // queue, beside the journal's entries.
    static void setResumer(const std::string& store, std::function<void(const std::string& userId)> resume);
};
