#pragma once

// A teacher's actions on a course homework, each with its lookup: assigning it to classes
// and deleting it. The service takes each, then the homework store applies it.

#include "homework/HomeworkStore.h"

#include "store/StoreAction.h"

#include <string>
#include <vector>

namespace homework_actions {
extern const store_action::Action assign;
extern const store_action::Action removeCourse;
}  // namespace homework_actions

class CourseHomeworkActions {
public:
    // Each is told as every action is (HomeworkStudentActions.h).

    // Assigns the course homework to the classes `publishIds` and withdraws it from
    // `abolishIds` (ids joined by ","); `classes` are its classes once done, in order.
    static void assignCourseHomework(const CourseHomework& homework, const std::string& abolishIds,
                                     const std::string& publishIds, const std::vector<SchoolClass>& classes,
                                     store_action::Done done);
    // Deletes the course homework.
    static void deleteCourseHomework(const CourseHomework& homework, store_action::Done done);

    // True while the action on the course homework is on its way (whatever its content).
    static bool assigning(const std::string& hwId);
    static bool deletingCourse(const std::string& hwId);
};
