#pragma once

// The user's classes as the member picker lists them for a class notice: one closed section
// per class, titled by a record {"name", "id"} of the class, whose people are records
// {"name", "userId"} of its members. Read once from the class receiver reply.

#include "parts/ReceiverSections.h"

#include "platform/Values.h"

// The sections of the class receiver reply (a list of classes {"name", "id", "list"});
// entries that are no class are passed over, missing names and ids read as "".
ReceiverSections classReceiverSections(const platform::Json& classes);
