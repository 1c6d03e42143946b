/*
 * Shows the send path's questions as alerts and carries the clicked button's index back to whoever
 * asked. The presenter installed here wraps each callback in an Answer, parks it in a shared list
 * and shows the alert. A click takes the Answer off that list, then runs the callback.
 */
#include "shell/StoreQuestions.h"

#include "platform/ui/AlertView.h"
#include "store/Questions.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace shell {

namespace {

// An alert's answer handed back once; held while its alert shows (an alert holds its
// delegate weakly).
class Answer : public platform::AlertViewDelegate {
public:
    explicit Answer(store_action::Answered answered) : answered_(std::move(answered)) {}
    void alertViewClickedButtonAtIndex(platform::AlertView&, long index) override {
        // Let go first: the answer may ask again.
        auto self = held(this);
        const store_action::Answered answered = std::move(answered_);
        if (answered) answered(index);
    }
    static std::vector<std::shared_ptr<Answer>>& shown() {
        static std::vector<std::shared_ptr<Answer>> all;
        return all;
    }

private:
    static std::shared_ptr<Answer> held(Answer* answer) {
        auto& all = shown();
        const auto it = std::find_if(all.begin(), all.end(), [answer](const auto& each) { return each.get() == answer; });
        if (it == all.end()) return {};
        auto self = *it;
        all.erase(it);
        return self;
    }
    store_action::Answered answered_;
};

}  // namespace

void askStoreQuestionsInAlerts() {
    store_action::setPresenter([](const store_action::Question& question, store_action::Answered answered) {
        auto answer = std::make_shared<Answer>(std::move(answered));
        // Must come before the function returns: the local pointer ends here and the alert's is
        // weak, so without this entry a click would find no delegate.
        Answer::shown().push_back(answer);
        platform::AlertView::make(question.title, question.text, answer, question.dismiss, question.choices)->show();
    });
}

}  // namespace shell
