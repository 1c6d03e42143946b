#pragma once

// A student's actions on a homework, each with its lookup: its star and its hand-in. The
// service takes each, then the homework store applies it (HomeworkStore::applied).

#include "homework/HomeworkStore.h"

#include "store/StoreAction.h"

#include <string>

namespace homework_actions {
extern const store_action::Action star;
extern const store_action::Action handIn;
}  // namespace homework_actions

class HomeworkStudentActions {
public:
    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is).

    // Stars the homework `hwId` (`star` true) or takes the star away.
    static void star(const std::string& hwId, bool star, store_action::Done done);
    // Hands in the user's answer to homework `hwId`.
    static void handIn(const std::string& hwId, FormParts parts, store_action::Done done);

    // True while the action on the homework is on its way (whatever its content).
    static bool starring(const std::string& hwId);
    static bool handingIn(const std::string& hwId);
};
