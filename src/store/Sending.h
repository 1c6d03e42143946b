#pragma once

// One send of an action, from its first step to its one outcome: what it holds while it
// goes, and where the sends on their way are kept. It goes in parts, each in a file of its
// own that acts on a Sending:
//   SendEntry      what it keeps of itself: its entry, its form as taken, its fingerprint
//   SendPending    what is pending of the same action on the same item settles first
//   SendToTheWire  its baseline read, its entry written to the journal, the request out
//   SendReply      the reply the service gave
//   SendNoReply    no reply of its kind: not sent, refused, or lost and handed to a lookup
// It promises one outcome a send, told once (finish): the entry is settled as the send asks,
// the send leaves those on their way, and then its caller and the sends that waited for it
// hear it, in that order. Main thread only.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/ServiceRequest.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace store_action {

struct Sending : std::enable_shared_from_this<Sending> {
    const Action& action;
    ActionSession session;
    Entry entry;
    std::string url;
    platform::Json param;
    SendOptions options;
    Action::Answered answered;
    Done done;
    bool finished = false;
    ServiceRequest request;  // while it waits for its reply
    bool onTheWire = false;
    // Sends that wait for this one's outcome before they go (a new content, a toggle's wish).
    std::vector<std::function<void(const StoreOutcome&)>> after;
    // What the store takes out of the request once the earlier sends settled (Request::revise).
    std::function<bool(const std::vector<Settled>&, platform::Json&, platform::Json&)> revise;

    Sending(const Action& a, ActionSession s, Entry e, std::string u, platform::Json p, SendOptions o,
            Action::Answered an, Done d)
        : action(a), session(std::move(s)), entry(std::move(e)), url(std::move(u)), param(std::move(p)),
          options(std::move(o)), answered(std::move(an)), done(std::move(d)) {}

    // Tells the outcome once; `journaled`: the entry is settled by it (`forNow`: not taken,
    // but the service may still be acting on it).
    void finish(StoreOutcome told, bool journaled, bool forNow = false);
};

namespace detail {

// Every send from its first step to its outcome. A toggle's taps of the same wish may be two
// of one key.
std::vector<std::shared_ptr<Sending>>& sends();
// A toggle's taps waiting for an earlier entry whose outcome was not known, by its key.
std::map<std::string, std::vector<std::shared_ptr<Sending>>>& wishes();
// `sending` leaves the sends on their way.
void leaveTheSends(const Sending& sending);

}  // namespace detail

}  // namespace store_action
