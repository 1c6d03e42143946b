#pragma once

// The classes a course homework goes to, as its assignment screen changes them: the classes
// it had, those ticked now (in the order they were ticked) and those it had that were
// unticked. A class is known by its id as text, whether the service sent a number or a text.

#include "core/Homework.h"
#include "core/SchoolClass.h"

#include <string>
#include <vector>

class CourseClassChoice {
public:
    CourseClassChoice() = default;
    // The classes the homework is assigned to, all ticked.
    explicit CourseClassChoice(const CourseHomework& homework);

    bool chosen(const SchoolClass& schoolClass) const;
    // Ticks the class (after those ticked) or unticks it; a class the homework had and
    // that is unticked is withdrawn, ticked again it is not.
    void choose(const SchoolClass& schoolClass, bool chosen);

    // What is sent: the ids to withdraw and to publish, "," joined.
    std::string abolishIds() const;
    std::string publishIds() const;
    // The homework's classes once sent: each ticked class that `classes` lists, in ticking
    // order.
    std::vector<SchoolClass> chosenClasses(const std::vector<SchoolClass>& classes) const;

private:
    std::vector<std::string> before_;
    std::vector<std::string> chosen_;
    std::vector<std::string> withdrawn_;
};
