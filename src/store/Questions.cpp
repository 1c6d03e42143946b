/*
 * Hands questions to one replaceable presenter, shared by the whole program.
 */
#include "store/Questions.h"

#include <utility>

namespace store_action {

namespace {

// Built on first use, so it can be set during static initialisation.
Presenter& presenter() {
    static Presenter shown;
    return shown;
}

}  // namespace

void setPresenter(Presenter shows) { presenter() = std::move(shows); }

bool ask(const Question& question, Answered answered) {
    // Here `answered` is dropped without being called.
    if (!presenter()) return false;
    presenter()(question, std::move(answered));
    return true;
}

}  // namespace store_action
