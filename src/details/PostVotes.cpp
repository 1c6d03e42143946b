#include "details/PostVotes.h"

#include "details/PostActionParts.h"
#include "details/PostStore.h"

#include "core/Routes.h"
#include "parts/PostRecord.h"

#include "platform/RunLoop.h"

using namespace platform;

namespace {

using store_action::Lookup;

// A vote that shows its results to the user: the user has voted.
bool isVotedBy(const Json& vote) { return integerValue(valueFor(vote, "showResult")) != 0; }

// A vote as its answer's lookup compares it: voted ("1") when it shows its results.
Json projectVote(const Json& reply) {
    const auto vote = post::voteOfReply(reply);
    if (!vote || isNoValue(valueFor(*vote, "showResult"))) return Json{{"voted", nullptr}};
    return Json{{"voted", isVotedBy(*vote) ? "1" : "0"}};
}


// A vote's answer or its newest counts: the stored vote takes it, or stays on a refusal.
void voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                  const store_action::Finish& finish) {
    // A field the reply gives no value keeps the shown vote's (see post::voteOfReply).
    const auto vote = post::voteOfReply(reply.json(), valueFor(PostStore::shared().shown(session, {"feed", postId}), "vote"));
    // A refusal, or an answer without a vote that names itself: the vote as stored stays.
    if (!vote) {
        // The vote's reason is its "message" alone.
        StoreOutcome told = store_action::refusal(session, reply);
        told.message = visibleTextOf(reply.json(), "message");
        return finish(std::move(told));
    }
    PostStore::shared().voteChanged(session, postId, *vote);
    StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session, {{"vote", *vote}});
    outcome.reply = reply.json();
    finish(std::move(outcome));
}

// An answer a lookup found counted: the vote as the service holds it now.
void voteFound(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const ActionSession session = lookup.session;
    const std::string postId = lookup.entry.item;
    const auto vote = post::voteOfReply(found, valueFor(PostStore::shared().shown(session, {"feed", postId}), "vote"));
    if (!vote) return told(Json::object());
    PostStore::shared().voteChanged(session, postId, *vote);
    told({{"vote", *vote}});
}

}  // namespace

namespace post_actions {

const Action vote("posts", "vote", routes::voteAnswer, Proof::State,
                  Check{.read =
                            [](const Lookup& l, auto told) {
                                store_action::readItem(routes::voteRefresh,
                                                       {l.session.userId(), valueFor(l.entry.record, "voteId")}, nullptr,
                                                       told);
                            },
                        .project = &projectVote,
                        .applied = &voteFound});

}  // namespace post_actions

void PostVotes::answer(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                       store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
    store_action::Request request;
    request.item = postId;
    request.values = {store_action::signedInUserId(), voteId};
    request.param = {{"answerIds", answerIds}};
    request.record = {{"voteId", voteId}, {"wire", {{"answerIds", answerIds}}}};
    // Counted with the user's answer: the vote shows the user its results.
    request.asked = {{"voted", "1"}};
    request.before = {{"voted", "0"}};
    auto answered = [postId](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        voteAnswered(session, postId, reply, finish);
    };
    store_action::send(post_actions::vote, std::move(request), answered, done);
}


bool PostVotes::answering(const std::string& postId) { return store_action::onItsWay(post_actions::vote, postId); }

void PostVotes::refresh(const std::string& postId, const std::string& voteId, store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
    const ActionSession session;
    auto finish = [done](StoreOutcome outcome) {
        if (done) done(outcome);
    };
    auto notSent = [finish, session](StoreOutcome::Why why) {
        StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::NotSent, session);
        outcome.why = why;
        // On the next turn, as every outcome comes.
        platform::RunLoop::main().post([finish, outcome] { finish(outcome); });
    };
    if (routes::voteRefresh.url({session.userId(), voteId}).empty())
        return notSent(StoreOutcome::Why::NoAddress);
    // A read: sent again by the link when its reply is lost, never journaled.
    auto sent = sendForSession(
        session, routes::voteRefresh, {session.userId(), voteId}, nullptr, {},
        [session, postId, finish](const ServiceReply& reply) { voteAnswered(session, postId, reply, finish); },
        [session, finish](RequestFailure failure) {
            // A read changes nothing: no answer of its kind is a refresh that failed.
            StoreOutcome outcome = store_action::outcome(
                failure == RequestFailure::NotSent ? StoreOutcome::Kind::NotSent : StoreOutcome::Kind::Refused, session);
            if (failure == RequestFailure::NotSent) outcome.why = StoreOutcome::Why::NoNetwork;
            outcome.failure = failure;
            finish(std::move(outcome));
        });
    if (!sent) notSent(StoreOutcome::Why::NoNetwork);
}

bool PostVotes::answeredNothing(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused &&
           (outcome.reply.is_null() || (outcome.reply.is_object() && outcome.reply.empty()));
}

