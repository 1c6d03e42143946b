#pragma once

// The files kept for sending again: a copy of each file an action that can go again past the
// bound sends (Offer::keepsFiles), beside the journal under its digest, so two entries that
// carry one picture share it. It owns the folder: it copies as a send takes its form, hands
// the copies back as they went (keptPartsOf, keptFilesOf in store/StoreAction.h: nothing when
// one is lost or changed), and lets go of those no entry holds at a sign-in. The send keeps
// files; the person's choice sends them again; a sign-in prunes.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "platform/HttpMultipartForm.h"
#include "platform/Values.h"

#include <set>
#include <string>

namespace store_action::detail {

// A copy of the part's file or bytes under `digest`; false when it could not be made.
bool keepFile(const platform::HttpMultipartForm::Part& part, const std::string& digest);
// The digests of the files an entry's record keeps.
void keptDigests(const platform::Json& record, std::set<std::string>& digests);
// Lets go of the kept files no entry holds any more.
void pruneKeptFiles();

}  // namespace store_action::detail
