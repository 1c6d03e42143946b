#pragma once

// What the contacts screens read from the service, each through the read path for the
// signed-in user: the receiver list, the group list, 联系人's lists, the classes a class
// notice can go to, the applications, a group's members, profile and pages of announcements,
// the user search and whether the user may create groups. What a reply brings is taken in
// by the contacts store (ContactsStore, GroupsStore), which holds and publishes it.

#include "contacts/ClassReceivers.h"
#include "core/ListMerge.h"
#include "store/PageRead.h"
#include "store/ServiceRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FoundPerson;
struct GroupMemberList;
struct GroupProfile;
class NoticeBook;

class ContactsReads {
public:
    ContactsReads() = delete;

    // Whether a read was sent. When it was, `done` hears once what became of it, on a later
    // turn of the run loop, while the user who asked is still signed in (unless said
    // otherwise); nothing is told when it was not sent.
    using FetchSent = pages::Sent;

    // What became of a fetch of the receiver list.
    enum class ReceiversFetch {
        Listed,    // a receiver list: kept as the user's cache (when it can be written), held and
                   // published (ReceiversRead)
        Nothing,   // an empty reply
        Refused,   // a dictionary that lists nobody (a refusal, sections without ids): nothing kept
        Unusable,  // a reply that is no dictionary: nothing kept
        Failed,    // the request failed on the way
    };
    // Asks the service for the signed-in user's receiver list.
    static FetchSent fetchReceivers(std::function<void(ReceiversFetch)> done);

    // Asks the service for the signed-in user's group list. `done` hears what the store took
    // (GroupsStore::groupsFetched: a list with rows is taken in and published, one without
    // rows changes nothing); not taken when the reply is no list of groups (a refusal,
    // another shape, no group with an id) or the request failed.
    static FetchSent fetchGroups(pages::Told done);

    // What became of a fetch of 联系人's lists (the class-mates and the friends).
    enum class LetterFetch {
        Listed,    // people in either list: both kept as the cache files, held and published
        Nobody,    // both lists empty: kept (empty), held and published
        Unlisted,  // no list of people (no body, {}, another shape, a refusal): nothing kept
        Failed,    // the request failed on the way
    };
    // Asks the service for both lists of the signed-in user.
    static FetchSent fetchLetterLists(std::function<void(LetterFetch)> done);

    // What became of a fetch of the user's classes with their members.
    enum class ClassesFetch {
        Listed,  // the classes of the reply (none for another shape)
        Nobody,  // an empty reply
        Failed,  // the request failed on the way
    };
    // Asks the service for the classes of the signed-in user and their members; `done` hears
    // the classes read.
    static FetchSent fetchClassReceivers(std::function<void(ClassesFetch, ClassReceivers)> done);

    // What became of a fetch of the ids of a group's members (what the member picker shows
    // as members already).
    enum class MemberIdsFetch {
        Listed,    // a list of ids
        Unusable,  // a reply that is no list
        Failed,    // the request failed on the way
    };
    // Asks the service for the ids of the members of `groupId`; `done` hears them, each as
    // text.
    static FetchSent fetchMemberIds(const std::string& groupId,
                                    std::function<void(MemberIdsFetch, std::vector<std::string>)> done);

    // Asks the service for the applications to the signed-in user; `done` hears what became
    // of it: a list of them taken in and published (ApplicationsListed); a reply without a
    // body (noBody): none is held (published); another reply: the applications held stay;
    // a failure on the way (failed): nothing changed.
    static FetchSent fetchApplications(pages::Told done);

    // A page of a group's announcements.
    static constexpr const char* kNoticePageSize = "15";
    static constexpr const char* kNoticePagingKey = "maxIdNotIncludeSelf";
    // Asks the service for the first page of the group's announcements, or (`older`) the
    // page after the last one `list` holds (GroupsStore::noticeList). While `list` lives,
    // `done` hears what it took (GroupsStore::noticesFetched); a page not taken when the
    // reply was no page or the request failed. `request` is the request sent, for
    // cancelling it.
    static FetchSent fetchNotices(const std::shared_ptr<NoticeBook>& list, const std::string& groupId,
                                  const std::string& fieldId, bool older, ServiceRequest& request, pages::Told done);

    // ---- What the contacts screens ask the service for: the user search, a group's member
    // list and profile, and whether the user may create groups

    // What became of such a request; `done` hears it once, on a later turn of the run loop.
    enum class Asked {
        Read,      // a reply of the route's shape, read (a group's members or profile held and published)
        Unusable,  // a reply of another shape: nothing was taken
        Failed,    // the request failed on the way, or its reply held none of what the route answers
        Earlier,   // the reply came when the user who asked was no longer signed in: nothing was taken
    };
    // Searches the users by `text` (sent trimmed) for the signed-in user. Read: a list with
    // rows, and the people in it (parents are never offered, so there may be nobody);
    // Unusable: an empty list or anything else.
    static FetchSent searchUsers(const std::string& text,
                                 std::function<void(Asked, std::vector<std::shared_ptr<const FoundPerson>>)> done);
    // Asks for the member list of `groupId`, listed by the service under its forum and field
    // (`userGroup`: a group users made themselves). Read: the list, held and published as
    // GroupsStore::membersFetched does.
    static FetchSent fetchMembers(const std::string& groupId, const std::string& forumId, const std::string& fieldId,
                                  bool userGroup,
                                  std::function<void(Asked, std::shared_ptr<const GroupMemberList>)> done);
    // Asks for the profile of `groupId` (of field `groupType`) as the signed-in user sees it.
    // Read: the profile, held and published as GroupsStore::profileFetched does.
    static FetchSent fetchProfile(const std::string& groupId, const std::string& groupType,
                                  std::function<void(Asked, std::shared_ptr<const GroupProfile>)> done);
    // Asks the service, by signing in again with the remembered account, whether the user may
    // create groups now. Read: `allowed` is true only when its "configs" say "createForum" yes.
    static FetchSent fetchCreateGroupAllowed(std::function<void(Asked, bool allowed)> done);
};
