#include "homework/TestAnswers.h"

#include <algorithm>

using namespace platform;
using store_action::signedInUserId;

namespace {

// An answer of a test as the sheet holds it and as it was sent: its text, or the JSON text
// of a list (the blanks); none for no value.
Json answerText(const Json& answer) {
    if (isNoValue(answer)) return Json();
    return answer.is_string() ? answer : Json(answer.dump());
}

// A test sheet's state for the answer records `answers`: each question's answer as sent,
// or (`before`) no answer yet.
Json sheetState(const Json& answers, bool before) {
    Json state = Json::object();
    for (const auto& answer : answers) {
        const std::string id = visibleTextOf(answer, "id");
        if (!id.empty()) state[id] = before ? Json("") : answerText(valueFor(answer, "answer"));
    }
    return state;
}

// The user's sheet of the test: every question with its id.
void readSheet(const store_action::Lookup& lookup, std::function<void(store_action::Read)> told) {
    store_action::read(routes::testSheet, {lookup.session.userId(), lookup.entry.item}, nullptr,
                       [told](const Json* reply) {
                           store_action::Read read;
                           read.whole = reply && reply->is_array() && !reply->empty() &&
                                        std::all_of(reply->begin(), reply->end(), [](const Json& question) {
                                            return question.is_object() && !visibleTextOf(question, "id").empty();
                                        });
                           if (read.whole) read.item = Json{{"questions", *reply}};
                           told(std::move(read));
                       });
}

// Each question's answer on the sheet: "" for a question the sheet gives none (no
// "stdAnswer"), null for an answer that is there without a value.
Json projectSheet(const Json& item) {
    Json state = Json::object();
    for (const auto& question : valueFor(item, "questions")) {
        const std::string id = visibleTextOf(question, "id");
        if (id.empty()) continue;
        state[id] = question.contains("stdAnswer") ? answerText(question["stdAnswer"]) : Json("");
    }
    return state;
}

void answersFound(const store_action::Lookup& lookup, const Json&, std::function<void(Json)> told) {
    const Json& record = lookup.entry.record;
    HomeworkChange answered{HomeworkChange::Kind::TestAnswered, lookup.entry.item};
    answered.answers = valueFor(record, "answers");
    answered.completes = valueFor(record, "completes") == true;
    answered.foundLater = true;
    told(HomeworkStore::shared().applied(lookup.session, answered).fields);
}

// Answers whose outcome stayed unknown, in words for the person's choice, and sent again as
// the person chose.
store_action::Offer answersOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return store_action::inWords("测验“%@”的答案", "一份测验答案", visibleTextOf(entry.record, "title"));
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                const Json& record = entry.record;
                TestAnswers::answerTest(entry.item, valueFor(record, "answers"), valueFor(record, "completes") == true,
                                        std::move(done), visibleTextOf(record, "title"));
            }};
}

}  // namespace

namespace homework_actions {

// A test's answers: the user's sheet holds each answer sent.
const store_action::Action answerTest("homework", "answer test", routes::testAnswer, store_action::Proof::State,
                        store_action::Check{.read = [](const store_action::Lookup& l, auto told) { readSheet(l, told); },
                              .project = &projectSheet,
                              .applied = [](const store_action::Lookup& l, const Json& found,
                                            auto told) { answersFound(l, found, told); }},
                        store_action::storeLater<HomeworkStore>, answersOffer());

}  // namespace homework_actions

void TestAnswers::answerTest(const std::string& examId, const Json& answers, bool completes,
                             store_action::Done done, const std::string& title) {
    using namespace store_action;
    Request request;
    request.item = examId;
    request.values = {signedInUserId()};
    request.param = {{"answers", answers.dump()}, {"examId", examId}};
    request.record = {{"answers", answers}, {"completes", completes}, {"title", title}};
    // The sheet then holds each answer as sent, where it held none before.
    request.asked = sheetState(answers, false);
    request.before = sheetState(answers, true);
    // An earlier send of this test's answers found taken: what it handed in goes no more.
    request.revise = [](const std::vector<Settled>& earlier, Json& param, Json& record) {
        Json left = Json::array();
        for (const auto& answer : valueFor(record, "answers")) {
            const std::string id = visibleTextOf(answer, "id");
            const bool taken = std::any_of(earlier.begin(), earlier.end(), [&](const Settled& each) {
                const Json& held = valueFor(valueFor(each.entry.record, "asked"), id);
                return each.outcome.done() && !held.is_null() && held == answerText(valueFor(answer, "answer"));
            });
            if (!taken) left.push_back(answer);
        }
        if (left.empty()) return false;
        param["answers"] = left.dump();
        record["answers"] = left;
        record["asked"] = sheetState(left, false);
        record["before"] = sheetState(left, true);
        return true;
    };
    HomeworkChange answered{HomeworkChange::Kind::TestAnswered, examId};
    answered.answers = answers;
    answered.completes = completes;
    send(
        homework_actions::answerTest, std::move(request),
        [answered](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (textOf(reply.json(), "result") != "success") return finish(refusal(session, reply));
            finish(HomeworkStore::shared().applied(session, answered));
        },
        std::move(done));
}

void TestAnswers::answerTest(const std::string& examId, const std::vector<TestAnswer>& answers, bool completes,
                             store_action::Done done, const std::string& title) {
    Json records = Json::array();
    for (const auto& answer : answers) records.push_back(answer.json());
    answerTest(examId, records, completes, std::move(done), title);
}

bool TestAnswers::answering(const std::string& examId) {
    return store_action::onItsWay(homework_actions::answerTest, examId);
}
