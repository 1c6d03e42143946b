#pragma once

// Who sees a post: the sheet that offers a screen's own list of audiences and the last
// choice kept for the user in the local database. The post composer and the forward screen
// each pass their list; the place chosen in the sheet is what is kept.

#include <memory>
#include <string>
#include <vector>

namespace platform {
class ActionSheetDelegate;
class ViewController;
}  // namespace platform

namespace audience {

// The sheet of the titles (each localized) with "取消", tagged `tag`, shown over the screen.
void showSheet(platform::ViewController& screen, std::weak_ptr<platform::ActionSheetDelegate> delegate,
               const std::vector<std::string>& titles, int tag);

// Keeps the chosen place in the sheet as the signed-in user's last choice.
void remember(long index);

}  // namespace audience
