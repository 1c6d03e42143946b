#pragma once

// The send path's questions (store/Questions.h) shown as alerts over the key window. The app
// sets this up as it launches; a test that drives the send path without the app does too.

namespace shell {

void askStoreQuestionsInAlerts();

}  // namespace shell
