#pragma once

// Publishing a homework to pupils, and a course homework to its course: the actions and
// their lookups. Once the service gives the new homework's id the homework store applies it
// (HomeworkStore::applied) and every list showing homework hears it.

#include "homework/HomeworkStore.h"

#include "store/StoreAction.h"

#include <string>

namespace homework_actions {
extern const store_action::Action publish;
extern const store_action::Action publishCourse;
}  // namespace homework_actions

class HomeworkPublish {
public:
    // Each is told as every action is (HomeworkStudentActions.h).

    // Publishes a homework of the text `content`, written at `dateline`, to `recipients`
    // people; the lists show it, read and with no hand-in yet, once the service gives its id.
    // An action on the user's homework being written (kNewHomeworkItem), whose form is what
    // it sends: the same sent again after a failure is looked up before it goes again; other
    // content goes once the earlier has settled. Done: `fields` is its row for the homework
    // list.
    static constexpr const char* kNewHomeworkItem = "new homework";
    static void publish(const std::string& content, const std::string& dateline, int recipients, FormParts parts,
                        store_action::Done done);
    // Publishes a course homework titled `title` to course `courseId`: an action on the
    // course, whose form is what it sends (as publish). Done: the subject grid hears
    // "publishNewHM", the tab bar "reloadTimer".
    static void publishCourseHomework(const std::string& courseId, const std::string& title, const std::string& content,
                                      FormParts parts, store_action::Done done);

    // A homework publish's answer: the new homework's id, digits that are not all "0".
    static bool isPublishedReply(const std::string& body);
};
