#pragma once

// Praise of a post, or of an item of another module that is praised as posts are: a toggle
// sent through the send path, its lookup (the item's praise as the service holds it now),
// and its effect on the store's rows.

#include "store/StoreAction.h"

#include <string>

namespace post_actions {
extern const store_action::Action praise;      // a post of the circles, toggled
extern const store_action::Action praiseItem;  // an item of another module
}  // namespace post_actions

class PostPraise {
public:
    // Praises the item `itemId` of `module` ("feed" for a post) or takes the praise back, as
    // the service toggles it: the tap asks for the other state than the one shown. A tap
    // while an earlier one is pending is the person's new wish, sent once the earlier settled
    // when the service does not have that state yet (see store_action::Check::toggle). Told
    // once while the user who tapped is signed in: Done (`already` for a praise the service
    // had), Refused (`gone` when the item is gone from the service, published as Gone),
    // NotSent (why) or Unknown.
    static void praise(const std::string& module, const std::string& itemId, store_action::Done done);
    // The same for the item a row of a list of reactions names: only plain names name its
    // module and id there (see post::addressName); of anything else no request is made, told
    // NotSent (NoAddress).
    static void praiseReacted(const std::string& module, const std::string& itemId, store_action::Done done);
    // The address of the praise of a post ("feed") or of another module's item, or "" when a
    // value (the module's name, an id) cannot be one segment of the path.
    static std::string url(const std::string& userId, const std::string& module, const std::string& itemId);

private:
    // Sends the praise of `itemId` of `module`, its address made of the values given for them.
    static void send(const std::string& module, const std::string& itemId, const platform::Json& moduleValue,
                     const platform::Json& itemValue, store_action::Done done);
};
