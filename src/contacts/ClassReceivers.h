#pragma once

// The user's classes as the member picker lists them for a class notice: one closed section
// per class, titled by the class's name, whose people are its members {"name", "userId"} in
// the order listed. The contacts store reads them once from the class receiver reply.

#include "core/ListChoice.h"
#include "core/Records.h"
#include "core/SchoolClass.h"
#include "parts/ReceiverSections.h"

#include <memory>
#include <vector>

struct ClassReceivers {
    std::shared_ptr<const ContactSections> sections;
    // The class of each section, in order; raw is the class handed back when it is chosen
    // whole, {"name", "id"} with the reply's values.
    std::vector<SchoolClass> classes;
};

// What the picker hands the composer: the classes chosen whole, then the people chosen one by
// one, each as its entry.
ListChoice noticeReceiverList(const std::vector<const SchoolClass*>& classes, const std::vector<Person>& people);
