#pragma once

// The user's classes as the member picker lists them for a class notice: one closed section
// per class, titled by the class's name, whose people are its members {"name", "userId"} in
// the order listed. Read once from the class receiver reply.

#include "core/Records.h"
#include "core/SchoolClass.h"
#include "parts/ReceiverSections.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ClassReceivers {
    std::shared_ptr<const ContactSections> sections;
    // The class of each section, in order; raw is the class handed back when it is chosen
    // whole, {"name", "id"} with the reply's values.
    std::vector<SchoolClass> classes;

    // The classes of the reply (a list of classes {"name", "id", "list"}); entries that are
    // no class are passed over, missing names and ids read as "".
    static ClassReceivers read(const platform::Json& reply);
};

// A receiver the notice composer has already: a whole class (an entry with "id") or one
// person; the person's raw is the entry as it came, handed back as it came.
struct ChosenReceiver {
    std::optional<std::string> classId;
    Person person;

    // The receivers of the composer's list, in order (anything but a list holds none).
    static std::vector<ChosenReceiver> listOf(const platform::Json& entries);
};

// What the picker hands the composer: the classes chosen whole, then the people chosen one by
// one, each as its entry.
platform::Json noticeReceiverList(const std::vector<const SchoolClass*>& classes, const std::vector<Person>& people);
