/*
 * Shows a list of audiences as an action sheet and stores the chosen place for the signed-in user
 * through ComposerStore.
 */
#include "composer/AudienceChoice.h"
#include "composer/ComposerStore.h"

#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "core/InternationalControl.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ViewController.h"

namespace audience {

void showSheet(platform::ViewController& screen, std::weak_ptr<platform::ActionSheetDelegate> delegate,
               const std::vector<std::string>& titles, int tag) {
    std::vector<std::string> buttons;
    // The order of the titles is kept, so a place in the sheet matches the same place in the
    // caller's list.
    for (const auto& title : titles) buttons.push_back(localized(title));
    auto sheet = platform::ActionSheet::make("", std::move(delegate), localized("取消"), "", buttons);
    sheet->setTag(tag);
    sheet->showInView(screen.view().get());
}

void remember(long index) { ComposerStore::rememberAudience(MVTAccount::sharedInstance().userId().value_or(""), index); }

}  // namespace audience
