// The reads of the test screens: the lists they show, read for the signed-in user and handed
// over as records.

#include "homework/HomeworkStore.h"

#include "core/Routes.h"
#include "store/Store.h"

using platform::Json;

namespace {

// Both reads below send with these options, so a change to the timeout reaches each of them.
SendOptions testReadOptions() {
    SendOptions options;
    options.timeout = HomeworkStore::kTestReadTimeout;
    return options;
}

}  // namespace

// `told` gets a list when the service answered and nullopt when the request failed, so a caller
// can tell an empty list from a failed read.
ServiceRequest HomeworkStore::readTestPupils(const std::string& examId,
                                             std::function<void(const std::optional<std::vector<Person>>& pupils)> told,
                                             std::function<void()> earlier) {
    return sendForSession<std::vector<Person>>(
        ActionSession(), routes::testCompletion, {examId}, Json::object(), testReadOptions(),
        [](const ServiceReply& reply) {
            // A reply that is no array ends as an empty list, not as a failure, and a row that is
            // no object is skipped: two objects with a number between them give two pupils.
            std::vector<Person> pupils;
            const Json& rows = reply.json();
            if (rows.is_array())
                for (const auto& row : rows)
                    if (row.is_object()) pupils.push_back(Person::fromJson(row));
            return pupils;
        },
        [told](const std::vector<Person>& pupils) { told(pupils); }, [told](RequestFailure) { told(std::nullopt); },
        std::move(earlier));
}

// `told` gets a pointer into the reply, or null when the request failed; a caller copies what it
// needs beyond the call.
ServiceRequest HomeworkStore::readForTests(const Route& route, std::initializer_list<Json> values, const Json& param,
                                           std::function<void(const Json* reply)> told, std::function<void()> earlier) {
    return sendForSession(
        ActionSession(), route, values, param, testReadOptions(),
        [told](const ServiceReply& reply) { told(&reply.json()); }, [told](RequestFailure) { told(nullptr); },
        std::move(earlier));
}
