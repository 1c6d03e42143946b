// The reads of the test screens: the lists they show, read for the signed-in user and handed
// over as records.

#include "homework/HomeworkReads.h"

#include "core/Routes.h"
#include "homework/HomeworkScreen.h"
#include "store/PageRead.h"
#include "store/Store.h"

using platform::Json;

namespace {

// Shared by the four reads below, so a change to the timeout here reaches the pupils, the filters,
// the exam pages and the sheets alike.
SendOptions testReadOptions() {
    SendOptions options;
    options.timeout = HomeworkReads::kTestReadTimeout;
    return options;
}

}  // namespace

// `told` can tell two outcomes apart: nullopt is a read that failed or could not be made, an empty
// list is a reply that named no pupil. The path is tried first because the request needs one.
ServiceRequest HomeworkReads::readTestPupils(const std::string& examId,
                                             std::function<void(const std::optional<std::vector<Person>>& pupils)> told,
                                             std::function<void()> earlier) {
    // A test without a usable id has no pupils to list: told as a failed read.
    if (!routes::testCompletion.path({examId})) return unsentRead([told](RequestFailure) { told(std::nullopt); });
    return sendForSession<std::vector<Person>>(
        ActionSession(), routes::testCompletion, {examId}, Json::object(), testReadOptions(),
        [](const ServiceReply& reply) {
            // A reply that is no array leaves this list empty and is still told as a read that
            // worked. Rows without a uid are skipped one by one, so three rows with one nameless
            // give two pupils.
            std::vector<Person> pupils;
            const Json& rows = reply.json();
            // A row without the pupil's id is nobody to show or open.
            if (rows.is_array())
                for (const auto& row : rows)
                    if (Person pupil = Person::fromJson(row); !pupil.uid.empty()) pupils.push_back(std::move(pupil));
            return pupils;
        },
        [told](const std::vector<Person>& pupils) { told(pupils); }, [told](RequestFailure) { told(std::nullopt); },
        std::move(earlier));
}

// `openLessons` decides two things together: the path is made without the owner, and the reply is
// parsed the open-lesson way. `owner` is not looked at in that case, so it may be empty.
ServiceRequest HomeworkReads::readFilterOptions(const Route& route, const std::string& owner, bool openLessons,
                                                TestTold<FilterOptions> told, std::function<void()> earlier) {
    // Both handlers hold their values by copy, since they run after this call has returned.
    const auto read = [openLessons](const ServiceReply& reply) { return FilterOptions::fromJson(reply.json(), openLessons); };
    const auto failed = [told](RequestFailure) { told(std::nullopt); };
    // The path can only fail for want of a usable owner, so the open-lesson read skips this check.
    if (!openLessons && !route.path({owner})) return unsentRead(failed);
    if (openLessons)
        return sendForSession<std::optional<FilterOptions>>(ActionSession(), route, {}, Json::object(),
                                                            testReadOptions(), read, told, failed, std::move(earlier));
    return sendForSession<std::optional<FilterOptions>>(ActionSession(), route, {owner}, Json::object(),
                                                        testReadOptions(), read, told, failed, std::move(earlier));
}

// The list starts out without groups and is filled by loadExamPage. Unlike the homework lists it
// is not entered in the store's own lists, so it lives as long as its holders keep it.
std::shared_ptr<ExamGroupList> HomeworkReads::makeExamList() {
    return std::shared_ptr<ExamGroupList>(new ExamGroupList());
}

// True means the request went out. For a null list it returns false at once and `loaded` is not
// called.
bool HomeworkReads::loadExamPage(const std::shared_ptr<ExamGroupList>& list, const ExamQuery& query,
                                 StillWanted wanted, PageLoaded loaded) {
    if (!list) return false;
    // Pages count from 1: page 1 starts the list anew, a later one goes after the groups held.
    // Both numbers are sent as text.
    Json parameters = {{"page", std::to_string(query.page)}, {"limit", std::to_string(kExamGroupsPerPage)}};
    query.filters.addParameters(parameters);
    if (!query.search.empty()) parameters["searchParam"] = query.search;
    PageAsk ask(query.lessons ? routes::lessons : routes::tests, {homework::currentUserId()}, parameters,
                testReadOptions());
    // The screen takes its overlay down when a reply comes after another sign-in.
    ask.toldAfterSignOut = true;
    return pages::read<ExamGroupList>(
               list, ask,
               [query, wanted = std::move(wanted)](const std::shared_ptr<ExamGroupList>& held, const Json& reply) {
                   // Asked when the reply is there, not when it is sent for, and before the store
                   // touches the list. A reply no longer wanted leaves the groups as they are; an
                   // empty `wanted` lets every reply through.
                   if (wanted && !wanted()) return PageResult{};
                   return HomeworkStore::shared().takeExamPage(*held, reply, query.lessons, query.page == 1);
               },
               std::move(loaded)) == pages::Sent::Sent;
}

// nullopt tells a failure, an empty vector a sheet without questions, so the caller has to look at
// both.
ServiceRequest HomeworkReads::readTestSheet(const std::string& answerer, const std::string& examId,
                                            TestTold<std::vector<Question>> told, std::function<void()> earlier) {
    // A sheet no request can be made for is told as one that failed.
    if (!routes::testSheet.path({answerer, examId})) return unsentRead([told](RequestFailure) { told(std::nullopt); });
    return sendForSession<std::optional<std::vector<Question>>>(
        ActionSession(), routes::testSheet, {answerer, examId}, Json::object(), testReadOptions(),
        [](const ServiceReply& reply) -> std::optional<std::vector<Question>> {
            // No body: no questions.
            if (reply.json().is_null()) return std::vector<Question>();
            // A body that is there is left to listOf, and its result is passed on as it comes.
            return Question::listOf(reply.json());
        },
        told, [told](RequestFailure) { told(std::nullopt); }, std::move(earlier));
}
