#pragma once

// Every route of the service the app calls, declared once: its method, its path pattern
// ("%@" for one path segment), whether a request to it changes what the service holds, and
// what it answers. A request is built from its route (Route::url) and nowhere else, and
// every request the process sends is matched against this table on its way out (see
// installRoutePolicy): a route that changes the service goes on the wire once, whatever its
// method, so a reply lost on a reused connection never makes the client send the action a
// second time.

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class UrlRequest;
}

enum class RouteBase {
    Service,  // under the service prefix, "<base>services/norvo/"
    Site,     // directly under the base address (resources, pictures, pages)
};

enum class RouteEffect {
    Reads,    // asks only; sending it twice does no harm
    Changes,  // acts on the service: goes on the wire once, tied to the session that sent it
};

enum class RouteReturns {
    Record,  // one JSON record, most often {"success": ..., "message": ...}
    Rows,    // a list, or a page of a list, of JSON rows
    Text,    // a bare word or number ("true", a new post's id)
    File,    // the bytes of a file (a picture, a voice, a document)
    Page,    // a web page shown by the web view
};

struct Route {
    std::string_view name;
    std::string_view method;
    RouteBase base;
    std::string_view pattern;
    RouteEffect effect;
    RouteReturns returns;

    bool changes() const { return effect == RouteEffect::Changes; }
    // The route's address with its "%@" places filled, in order, by the values made path
    // segments (see pathSegment); "" when a value cannot be one segment or the count is
    // wrong: no request may be sent then.
    std::string url(std::initializer_list<nlohmann::json> values) const;
    // The same path without the base address and prefix: "user/7/feed/9/praise".
    std::optional<std::string> path(std::initializer_list<nlohmann::json> values) const;
    // The address with its "%@" places filled by texts that are path segments already, as
    // they stand (credentials escaped whole, "/" included; an empty school id): "" when the
    // count is wrong.
    std::string urlOfSegments(std::initializer_list<std::string> segments) const;
    // The address of this route's prefix: the service prefix or the base address.
    std::string prefix() const;
};

// X(name, method, base, pattern, effect, returns). Grouped by the area that calls them.
#define TIRRA_ROUTES(X)                                                                               \
    /* Start-up, sign-in and the new-item poll */                                                     \
    X(signIn, "GET", Service, "auth/%@/%@", Reads, Record)                                            \
    X(newestVersion, "GET", Service, "config/iphone-version", Reads, Record)                          \
    X(newCounts, "GET", Service, "user/%@/new/count", Reads, Record)                                  \
    X(spaceInfo, "GET", Service, "user/%@/space/%@/info", Reads, Record)                              \
    X(postRecipients, "GET", Service, "postMessage/essay/%@/recipient", Reads, Rows)                  \
    /* Registration, joining a class or a school */                                                   \
    X(registerValidate, "POST", Service, "registerValidate", Reads, Record)                           \
    X(registerUser, "POST", Service, "register/%@", Changes, Record)                                  \
    X(schoolSearch, "POST", Service, "school/search", Reads, Rows)                                    \
    X(joinSchool, "GET", Service, "%@/join/school/%@", Changes, Record)                               \
    X(schoolLevels, "GET", Service, "%@/level/list", Reads, Rows)                                     \
    X(schoolGrades, "GET", Service, "%@/%@/grade/list", Reads, Rows)                                  \
    X(gradeClasses, "GET", Service, "%@/%@/class/list", Reads, Rows)                                  \
    X(joinClassById, "GET", Service, "%@/join/classid/%@", Changes, Record)                           \
    X(classCodeInfo, "GET", Service, "%@/classcode/%@/info", Reads, Record)                           \
    X(joinClassByCode, "GET", Service, "%@/json/join/classcode/%@", Changes, Record)                  \
    /* The class circle, its posts and reactions */                                                   \
    X(feedList, "GET", Service, "feed/%@/list/1", Reads, Rows)                                        \
    X(advert, "GET", Service, "%@/advertisement/new", Reads, Record)                                  \
    X(publishPost, "POST", Service, "postMessage/essay/%@/publish", Changes, Text)                    \
    X(postPraise, "GET", Service, "user/%@/feed/%@/praise", Changes, Record)                          \
    X(itemPraise, "GET", Service, "user/%@/%@/%@/praise", Changes, Record)                            \
    X(postDelete, "GET", Service, "user/%@/feed/%@/message/delete", Changes, Record)                  \
    X(postState, "GET", Service, "user/%@/feed/%@/stateCount", Reads, Record)                         \
    X(voteAnswer, "POST", Service, "user/%@/save/vote/%@/answer", Changes, Record)                    \
    X(voteRefresh, "GET", Service, "user/%@/refresh/%@/vote", Reads, Record)                          \
    X(postComment, "POST", Service, "user/%@/%@/feedcomment", Changes, Record)                        \
    X(itemComment, "POST", Service, "user/%@/%@/%@/comment", Changes, Record)                         \
    X(commentDelete, "GET", Service, "user/%@/comment/%@/delete", Changes, Record)                    \
    X(itemComments, "GET", Service, "%@/%@/comments/1", Reads, Rows)                                 \
    X(itemPraisers, "GET", Service, "%@/praise/%@/%@/users", Reads, Rows)                             \
    X(postForward, "POST", Service, "user/%@/share/%@", Changes, Record)                              \
    X(itemMessage, "GET", Service, "user/%@/%@/%@/message", Reads, Record)                            \
    X(postMessage, "GET", Service, "user/%@/feed/%@/message", Reads, Record)                          \
    X(relevantList, "GET", Service, "%@/relative/%@/list", Reads, Rows)                               \
    X(mentionsList, "GET", Service, "relative/%@/message/%@", Reads, Rows)                            \
    X(commentsOnMeList, "GET", Service, "comment/%@/message/%@", Reads, Rows)                         \
    X(praisesOfMeList, "GET", Service, "praise/%@/user/%@", Reads, Rows)                              \
    /* Chat */                                                                                        \
    X(conversations, "GET", Service, "pm/%@/classify/list", Reads, Rows)                              \
    X(conversation, "GET", Service, "pm/%@/conversation/%@", Reads, Rows)                             \
    X(conversationRead, "GET", Service, "pm/%@/conversation/%@/readed", Changes, Record)              \
    X(chatSend, "POST", Service, "pm/%@/send/%@", Changes, Record)                                    \
    X(chatRemove, "GET", Service, "pm/%@/remove/%@", Changes, Text)                                   \
    X(conversationRemove, "GET", Service, "pm/%@/removeSession/%@", Changes, Text)                    \
    /* Contacts, friends and groups */                                                                \
    X(receiversByKind, "GET", Service, "pm/%@/receivers/classify", Reads, Rows)                       \
    X(contactGroups, "GET", Service, "pm/%@/receivers/group/classify", Reads, Rows)                   \
    X(classReceivers, "GET", Service, "user/%@/class/user/receivers", Reads, Rows)                    \
    X(userSearch, "POST", Service, "%@/search/users", Reads, Rows)                                    \
    X(friendApply, "POST", Service, "%@/friend/%@/apply", Changes, Record)                            \
    X(friendRemove, "POST", Service, "%@/friend/%@/remove", Changes, Record)                          \
    X(friendApplications, "GET", Service, "friend/%@/apply/list", Reads, Rows)                        \
    X(friendApplicationAnswer, "GET", Service, "friend/%@/apply/deel", Changes, Text)                 \
    X(groups, "GET", Service, "forum/%@/list", Reads, Rows)                                           \
    X(groupCreate, "GET", Service, "forum/user/%@/create", Changes, Record)                           \
    X(groupMemberIds, "GET", Service, "forum/%@/user/%@/member/uid", Reads, Rows)                     \
    X(groupMembers, "GET", Service, "forum/%@/%@/member", Reads, Rows)                                \
    X(groupMemberOperate, "GET", Service, "forum/%@/user/%@/member/operate", Changes, Record)          \
    X(groupRename, "POST", Service, "forum/%@/user/%@/name/update", Changes, Record)                   \
    X(groupLeave, "GET", Service, "forum/%@/user/%@/cancel", Changes, Record)                         \
    X(groupData, "GET", Service, "%@/forum/%@/%@/data", Reads, Record)                                \
    X(groupSettings, "POST", Service, "%@/forum/%@/%@/set/update", Changes, Record)                   \
    X(groupNotices, "GET", Service, "forum/%@/%@/%@/notice/list", Reads, Rows)                        \
    X(groupNoticeSave, "POST", Service, "forum/%@/%@/%@/notice/save", Changes, Record)                \
    X(groupNoticeRemove, "GET", Service, "forum/%@/%@/%@/notice/remove", Changes, Record)             \
    /* Notices, news and the course centre */                                                         \
    X(classNotices, "GET", Service, "user/%@/class/%@/notice/%@", Reads, Rows)                        \
    X(schoolNotices, "GET", Service, "admin/%@/grade/%@/notice/%@", Reads, Rows)                      \
    X(noticeReaders, "GET", Service, "class/notice/%@/read/user/list", Reads, Rows)                   \
    X(noticeRemind, "POST", Service, "class/notice/%@/%@/sms", Changes, Record)                       \
    X(classNoticePublish, "POST", Service, "class/notice/%@/publish", Changes, Record)                \
    X(schoolNoticePublish, "POST", Service, "admin/%@/notice/publish", Changes, Record)               \
    X(schoolNoticeReceivers, "GET", Service, "admin/%@/notice/receiver", Reads, Rows)                 \
    X(teacherClasses, "GET", Service, "teacher/%@/classes", Reads, Rows)                              \
    X(teacherManagedClasses, "GET", Service, "teacher/%@/manager/classes", Reads, Rows)               \
    X(courseNotifications, "GET", Service, "%@/course/notification/list", Reads, Rows)                \
    X(courseNotificationRemove, "GET", Service, "%@/remove/notification", Changes, Record)            \
    X(subscriptions, "GET", Service, "rss/%@/list", Reads, Rows)                                      \
    X(subscriptionArticles, "GET", Service, "rss/%@/content/list", Reads, Rows)                       \
    X(channels, "GET", Service, "%@/bbs/thread/list", Reads, Rows)                                    \
    X(channelPage, "GET", Site, "forum/bbs/thread/%@/index", Reads, Page)                             \
    /* Homework */                                                                                    \
    X(homeworkList, "GET", Service, "homework/list/%@", Reads, Rows)                                  \
    X(homeworkContent, "GET", Service, "homework/%@/content/%@", Reads, Record)                       \
    X(homeworkStar, "GET", Service, "homework/%@/fav/%@/star", Changes, Record)                       \
    X(homeworkAnswers, "GET", Service, "homework/%@/answers/%@/get", Reads, Rows)                     \
    X(homeworkHandIn, "POST", Service, "homework/%@/answer/%@", Changes, Record)                      \
    X(homeworkPublish, "POST", Service, "homework/publish/%@", Changes, Text)                         \
    X(homeworkClasses, "GET", Service, "homework/%@/clazz/list", Reads, Rows)                         \
    X(homeworkClassStudents, "GET", Service, "homework/clazz/%@/stds", Reads, Rows)                   \
    X(homeworkStudentSearch, "POST", Service, "homework/%@/student/search", Reads, Rows)              \
    X(homeworkTeachers, "GET", Service, "homework/%@/teacher/list", Reads, Rows)                      \
    X(userSubjects, "GET", Service, "user/%@/subjects", Reads, Rows)                                  \
    X(userCourses, "GET", Service, "user/%@/courses", Reads, Rows)                                    \
    X(courseClasses, "GET", Service, "course/%@/classes", Reads, Rows)                                \
    X(courseHomework, "GET", Service, "course/%@/homework/%@/list", Reads, Rows)                      \
    X(courseHomeworkDelete, "GET", Service, "course/homework/%@/delete", Changes, Record)              \
    X(courseHomeworkPublish, "POST", Service, "course/homework/%@/publish", Changes, Text)             \
    X(courseHomeworkAssign, "POST", Service, "course/%@/publish/%@", Changes, Record)                 \
    /* Tests */                                                                                       \
    X(testSubjects, "GET", Service, "courseSubject/%@/list", Reads, Rows)                             \
    X(tests, "GET", Service, "courseExam/%@/list", Reads, Rows)                                       \
    X(testSheet, "GET", Service, "course/exam/%@/%@/new", Reads, Record)                              \
    X(testAnswer, "POST", Service, "courseExam/%@/anwser", Changes, Record)                           \
    X(testCompletion, "GET", Service, "course/examStds/%@", Reads, Rows)                              \
    X(timetablePage, "GET", Site, "app/courseSchedule", Reads, Page)                                  \
    /* Micro-lessons */                                                                               \
    X(lessonSubjects, "GET", Service, "course/micro/%@/subject", Reads, Rows)                          \
    X(lessons, "GET", Service, "courseMicro/%@/list", Reads, Rows)                                    \
    X(lessonCourses, "GET", Service, "global/micro/course/%@/list", Reads, Rows)                      \
    X(lessonCategories, "GET", Service, "global/micro/category/get", Reads, Rows)                     \
    X(openLessons, "POST", Service, "global/micro/resource/list", Reads, Rows)                        \
    X(lessonInfo, "GET", Service, "coursemicro/info/%@/%@", Reads, Record)                            \
    X(lessonRelated, "GET", Service, "global/micro/%@/recommed/%@/list", Reads, Rows)                 \
    X(lessonViewed, "GET", Service, "coursemicro/viewlog/%@/%@", Changes, Record)                     \
    X(lessonComments, "GET", Service, "courseMicroComment/%@/list", Reads, Rows)                      \
    X(lessonComment, "POST", Service, "courseMicro/%@/%@/comment", Changes, Record)                   \
    X(lessonCommentRemove, "GET", Service, "courseMicroComment/%@/%@/remove", Changes, Record)         \
    X(lessonUpload, "POST", Service, "course/%@/uploadSmallClass", Changes, Record)                   \
    X(lessonPlay, "GET", Site, "micro/play", Reads, File)                                             \
    /* Albums */                                                                                      \
    X(classAlbums, "GET", Service, "class/%@/album/list", Reads, Rows)                                \
    X(classAlbumPhotos, "GET", Service, "class/album/%@/photo/list", Reads, Rows)                      \
    X(classAlbumAdd, "POST", Service, "class/%@/%@/album/add", Changes, Record)                       \
    X(classAlbumEdit, "POST", Service, "class/%@/%@/album/edit", Changes, Record)                     \
    X(classAlbumUpload, "POST", Service, "class/%@/album/%@/upload/photo", Changes, Record)           \
    X(classAlbumPhotoDelete, "POST", Service, "class/%@/album/%@/photo/delete", Changes, Record)      \
    X(albumClasses, "GET", Service, "%@/class/album/power/list", Reads, Rows)                         \
    X(groupAlbums, "GET", Service, "forum/%@/%@/%@/album/list", Reads, Rows)                          \
    X(groupAlbumSave, "POST", Service, "forum/%@/%@/%@/album/save", Changes, Record)                  \
    X(groupAlbumRemove, "GET", Service, "forum/%@/%@/%@/album/%@/remove", Changes, Record)            \
    X(groupAlbumPhotos, "GET", Service, "forum/%@/%@/%@/%@/photo/list", Reads, Rows)                  \
    X(groupAlbumPhotoRemove, "GET", Service, "forum/%@/%@/%@/%@/photo/remove", Changes, Record)       \
    /* Files */                                                                                       \
    X(classFiles, "GET", Service, "user/%@/class/lib/list", Reads, Rows)                              \
    X(classFileSave, "POST", Service, "user/%@/class/lib/save", Changes, Record)                      \
    X(groupFiles, "GET", Service, "forum/%@/%@/%@/lib/list", Reads, Rows)                             \
    X(groupFileSave, "POST", Service, "forum/%@/%@/%@/lib/save", Changes, Record)                     \
    X(groupFileRemove, "GET", Service, "forum/%@/%@/%@/lib/remove", Changes, Record)                  \
    /* The personal space and the settings */                                                         \
    X(spacePosts, "GET", Service, "user/%@/space/%@/feed/list", Reads, Rows)                          \
    X(spaceDecoration, "GET", Service, "user/%@/space/%@/decoration", Reads, Rows)                    \
    X(privacy, "GET", Service, "user/%@/privacy", Reads, Record)                                      \
    X(privacyUpdate, "POST", Service, "user/%@/privacy/update", Changes, Record)                       \
    X(spaceAccessUpdate, "POST", Service, "%@/forum/set/update", Changes, Record)                     \
    X(statusUpdate, "POST", Service, "user/%@/update/status", Changes, Record)                        \
    X(avatarUpload, "POST", Service, "user/%@/avatar/upload", Changes, Record)                        \
    X(coverUpload, "POST", Service, "user/%@/cover/upload", Changes, Record)                          \
    /* Resources and pages under the base address */                                                 \
    X(resourceDownload, "GET", Site, "resource/%@/download", Reads, File)                             \
    X(resourceThumbnail, "GET", Site, "resource/view/img_thumb/%@", Reads, File)                      \
    X(avatar, "GET", Site, "account/%@/avatar", Reads, File)                                          \
    X(honorPicture, "GET", Site, "static/images/honor/%@", Reads, File)                               \
    X(spaceCover, "GET", Site, "space/%@/frontcover", Reads, File)                                    \
    X(reportPage, "GET", Site, "report/%@", Reads, Page)                                              \
    X(sharePage, "GET", Site, "feed/share/%@", Reads, Page)                                           \
    X(educationPage, "GET", Site, "webapp/", Reads, Page)

namespace routes {
#define TIRRA_ROUTE_DECLARE(name_, method_, base_, pattern_, effect_, returns_) \
    inline constexpr Route name_{#name_, method_, RouteBase::base_, pattern_, RouteEffect::effect_, RouteReturns::returns_};
TIRRA_ROUTES(TIRRA_ROUTE_DECLARE)
#undef TIRRA_ROUTE_DECLARE
}  // namespace routes

// Every route of the table, in its order.
std::span<const Route* const> allRoutes();

// The route of the table that a request of `method` to the absolute address `url` is for:
// its path (without the query) has as many segments as a pattern and equals it wherever the
// pattern has no "%@"; where several match, the one with the most fixed segments. Nothing
// for an address outside the service's base or one the table does not know.
const Route* routeOf(std::string_view method, std::string_view url);

// Makes every request the process sends pass the table on its way out: one to a route that
// changes the service goes on the wire once (a connection of its own, never sent again by
// the client), and one to a service address the table does not know is noted (see
// unknownRequests). Called once at start; calling it again does nothing.
void installRoutePolicy();
// What decides whether a request to a route that changes the service may go (false: it is
// refused and never leaves). The app's send path installs it; none lets every request go.
using ChangingRouteGuard = bool (*)(const Route& route, const platform::UrlRequest& request);
void setChangingRouteGuard(ChangingRouteGuard guard);

// "METHOD path" of each request to the service's prefix that matched no route, in the order
// sent (tests read it to prove that every request goes by the table).
std::vector<std::string> unknownRequests();
void clearUnknownRequests();
