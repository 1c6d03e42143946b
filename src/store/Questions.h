#pragma once

// What the send path asks or tells the person in words: an action that may have gone, or was
// found not taken, with the choice to send it again; the actions an earlier version left
// unknown. The send path draws no alert: the app's shell shows each question
// (shell::askStoreQuestionsInAlerts, as the app's delegate is made) and hands the answer back.

#include <functional>
#include <string>
#include <vector>

namespace store_action {

struct Question {
    std::string title;
    std::string text;
    // The answer that lets it be ("不再发送", "知道了"): answered 0.
    std::string dismiss;
    // The other answers ("重新发送"): answered 1 on.
    std::vector<std::string> choices;
};

using Answered = std::function<void(long chosen)>;
using Presenter = std::function<void(const Question& question, Answered answered)>;

// The one that shows the questions; none until the app's shell sets it.
void setPresenter(Presenter presenter);

// Shows `question` and tells `answered` (when given) the person's answer, once. False when
// nothing can show it (no presenter): what would have been asked stays to be asked later.
bool ask(const Question& question, Answered answered = {});

}  // namespace store_action
