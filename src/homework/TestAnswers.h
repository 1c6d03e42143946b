#pragma once

// Handing in a test's answers: the action and its lookup (the user's sheet holds each
// answer sent). The service takes them, then the homework store applies them.

#include "homework/HomeworkStore.h"

#include "store/StoreAction.h"

#include <string>
#include <vector>

namespace homework_actions {
extern const store_action::Action answerTest;
}  // namespace homework_actions

class TestAnswers {
public:
    // Told as every action is (HomeworkStudentActions.h).

    // Hands in the answer records `answers` to test `examId` (titled `title`); `completes`: no
    // question is left unanswered once they are in. Answers an earlier send of the test was
    // found to have handed in (its outcome not known until this send) do not go again.
    static void answerTest(const std::string& examId, const platform::Json& answers, bool completes,
                           store_action::Done done, const std::string& title = "");
    // The same for answers as a sheet holds them.
    static void answerTest(const std::string& examId, const std::vector<TestAnswer>& answers, bool completes,
                           store_action::Done done, const std::string& title = "");

    // True while the test's answers are on their way.
    static bool answering(const std::string& examId);
};
