// Every album action whose reply is lost is answered by what the service's lists hold, never
// by a guess: each action is sent through the albums' store to the sample service, whose
// route acts (once, twice, or not at all) and then closes the connection without a reply,
// and whose list the lookup reads may fail as a link or a service does. Found once: done and
// applied; not there: not yet known while the service could still be acting on it, and not
// taken once it can no longer be, nothing applied; two found, or a lookup that fails, is
// refused, malformed, an error page or cut short: unknown and nothing applied. A second send
// of the same action after an unknown outcome looks it up first and goes only when the
// service is seen not to hold it. And none of these requests leaves outside the send path.
#include "AlbumFixture.h"

#include "albums/AlbumStore.h"
#include "albums/AlbumActions.h"
#include "albums/PhotoActions.h"

#include "platform/ui/Image.h"

#include <map>
#include <optional>

using namespace platform;
using sample_service::Fault;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

constexpr const char* kForum = "601";
constexpr const char* kField = "3";

// One action of the store, as the table sends it.
struct AlbumAction {
    const char* name;
    const char* method;
    std::string route;   // the action's route pattern
    std::string lookup;  // the pattern of the list its lookup reads
    bool canMatchTwice;  // a create or an upload: two results may match what was sent
    AlbumChange::Kind applied;
    // A target of its own for one case: what the action is sent on (a draft, an album, photos).
    std::function<Json()> fresh;
    std::function<void(const Json& target, store_action::Done done)> send;
};

struct Case {
    const char* what;
    int acts;                       // how many times the service's route acts
    std::optional<Fault> lookupFault;  // what the lookup's list does
    StoreOutcome::Kind kind;
};

class AlbumLookupTest : public testing_support::AlbumTest {
protected:
    void SetUp() override {
        AlbumTest::SetUp();
        signIn("teacher");
        clearRequestsOutsideTheSendPath();
        changes_ = AlbumStore::shared().observe([this](const AlbumChange& change) { seen_.push_back(change.kind); });
    }
    void TearDown() override {
        changes_.reset();
        AlbumTest::TearDown();
    }

    // Answers the route of `action` as the case says: it acts `acts` times (none: the service
    // never took it) and, before the reply that never comes, turns the lookup's list faulty.
    void serve(const AlbumAction& action, int acts, const std::optional<Fault>& lookupFault) {
        if (!handlers_.count(action.route)) {
            handlers_[action.route] = service().handlerFor(action.method, "services/norvo/" + action.route);
            if (action.route == "forum/%@/%@/%@/album/save" && !save_) save_ = handlers_[action.route];
        }
        auto handler = handlers_[action.route];
        ASSERT_TRUE(handler);
        auto& service = this->service();
        const std::string lookup = "services/norvo/" + action.lookup;
        auto hits = hits_;
        service.route(action.method, "services/norvo/" + action.route,
                      [handler, acts, lookupFault, lookup, hits, &service](const RecordedRequest& request) {
                          ++*hits;
                          if (lookupFault) service.setFault("GET", lookup, *lookupFault);
                          Reply reply = Reply::json({{"success", 1}});
                          for (int i = 0; i < acts; ++i) reply = handler(request);
                          return reply;
                      });
    }
    // Sends `action` on `target` and waits for its one outcome.
    StoreOutcome sent(const AlbumAction& action, const Json& target) {
        std::optional<StoreOutcome> told;
        action.send(target, [&told](const StoreOutcome& outcome) { told = outcome; });
        EXPECT_TRUE(pumpUntil([&] { return told.has_value(); }));
        return told.value_or(StoreOutcome{});
    }
    std::size_t appliedAs(AlbumChange::Kind kind) const { return std::count(seen_.begin(), seen_.end(), kind); }

    void runTable(const AlbumAction& action) {
        SCOPED_TRACE(action.name);
        std::vector<Case> cases = {
            {"acted once", 1, std::nullopt, StoreOutcome::Kind::Done},
            // Not yet known while the service could still be acting on it.
            {"never acted", 0, std::nullopt, StoreOutcome::Kind::Unknown},
            {"the list fails (500, an HTML page)", 1, Fault(Fault::Outcome::ServerError), StoreOutcome::Kind::Unknown},
            {"the list is cut short", 1, Fault(Fault::Outcome::CutShort), StoreOutcome::Kind::Unknown},
            {"the link drops the list", 1, Fault(Fault::Outcome::CloseBeforeActing), StoreOutcome::Kind::Unknown},
            {"the list is a page of 200", 1, body("<html><body>维护中</body></html>"), StoreOutcome::Kind::Unknown},
            {"the list's rows have no ids", 1, body(R"({"list":[{"name":"x"}]})"), StoreOutcome::Kind::Unknown},
            {"the list is no list", 1, body(R"({"list":"none","success":0})"), StoreOutcome::Kind::Unknown},
        };
        if (action.canMatchTwice) cases.push_back({"acted twice", 2, std::nullopt, StoreOutcome::Kind::Unknown});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            settleTheEarlierCases();
            const Json target = action.fresh();
            serve(action, c.acts, c.lookupFault);
            service().setFault(action.method, "services/norvo/" + action.route, Fault(Fault::Outcome::ActThenClose, 0, 1));
            seen_.clear();
            const std::size_t unknownBefore = store_action::unknownEntries().size();
            const StoreOutcome outcome = sent(action, target);
            EXPECT_EQ(int(outcome.kind), int(c.kind));
            if (c.kind == StoreOutcome::Kind::NotSent) {
                EXPECT_EQ(int(outcome.why), int(StoreOutcome::Why::NotTaken));
            }
            EXPECT_EQ(appliedAs(action.applied), c.kind == StoreOutcome::Kind::Done ? 1u : 0u) << "applied";
            service().clearFaults();
            if (c.acts == 0) {
                // Once the service can no longer be acting on it: not taken, nothing applied, and
                // nothing sent again by itself.
                const int sentBefore = *hits_;
                advance(10 * 60);
                ASSERT_TRUE(pumpUntil([&] { return store_action::unknownEntries().size() == unknownBefore; }));
                ASSERT_TRUE(waitForReplies());
                EXPECT_EQ(appliedAs(action.applied), 0u);
                EXPECT_EQ(*hits_, sentBefore);
            }
        }

        // Unknown, then sent again: looked up first, sent only when not taken.
        for (int acts : {1, 0}) {
            SCOPED_TRACE(acts ? "the service had it" : "the service never had it");
            settleTheEarlierCases();
            const Json target = action.fresh();
            *hits_ = 0;
            serve(action, acts, Fault(Fault::Outcome::ServerError));
            service().setFault(action.method, "services/norvo/" + action.route, Fault(Fault::Outcome::ActThenClose, 0, 1));
            ASSERT_EQ(int(sent(action, target).kind), int(StoreOutcome::Kind::Unknown));
            // The lookups that go on meanwhile cannot tell: the lists fail until the person
            // sends it again.
            advance(10 * 60);
            ASSERT_TRUE(waitForReplies());
            service().clearFaults();
            serve(action, 1, std::nullopt);
            seen_.clear();
            EXPECT_TRUE(sent(action, target).done());
            EXPECT_EQ(*hits_, acts ? 1 : 2) << "requests the service saw";
            EXPECT_EQ(appliedAs(action.applied), 1u);
        }
        EXPECT_TRUE(requestsOutsideTheSendPath().empty());
    }

    // The outcomes an earlier case left unknown are looked up now (the lists answer): what
    // they apply is theirs, not the next case's (an edit or a deletion of the same album goes
    // only once the earlier one on it settled).
    void settleTheEarlierCases() {
        service().clearFaults();
        advance(10 * 60);
        store_action::lookUpAgain("1001");
        ASSERT_TRUE(waitForReplies());
        platform::RunLoop::main().pump();
        seen_.clear();
    }

    static Fault body(const std::string& text) {
        Fault fault(Fault::Outcome::Body);
        fault.body = text;
        return fault;
    }

    // The service's lists, as it holds them now.
    Json groupAlbums() { return serviceGet(std::string("forum/1001/") + kForum + "/" + kField + "/album/list", {{"limit", "50"}})["list"]; }
    Json classAlbums() { return serviceGet("class/1001/album/list", {{"limit", "50"}, {"page", "1"}}); }
    Json photosOf(const std::string& albumId, bool group) {
        if (group)
            return serviceGet(std::string("forum/1001/") + kForum + "/" + kField + "/" + albumId + "/photo/list", {{"limit", "50"}})["list"];
        return serviceGet("class/album/" + albumId + "/photo/list", {{"limit", "50"}});
    }
    // A group album of its own, made at the service.
    std::string newGroupAlbum(const std::string& name, int photos = 0) {
        // The service's own route, whatever the table serves meanwhile.
        if (!save_) save_ = service().handlerFor("POST", "services/norvo/forum/%@/%@/%@/album/save");
        auto save = save_;
        RecordedRequest request;
        request.arguments = {"1001", kForum, kField};
        request.parts = {{"name", "", "", name}, {"description", "", "", ""}};
        const std::string id = textOf(Json::parse(save(request).body), "id");
        if (photos > 0) {
            RecordedRequest upload;
            upload.arguments = request.arguments;
            upload.parts = {{"id", "", "", id}};
            for (int i = 0; i < photos; ++i) upload.parts.push_back({"image", "p.png", "application/octet-stream", "picture"});
            save(upload);
        }
        return id;
    }
    static std::vector<std::shared_ptr<Image>> pictures() {
        return {Image::imageWithColor(Color::rgb255(30, 140, 60), {8, 8})};
    }

    std::vector<AlbumChange::Kind> seen_;
    std::shared_ptr<void> changes_;
    std::map<std::string, sample_service::SampleService::Handler> handlers_;
    sample_service::SampleService::Handler save_;
    std::shared_ptr<int> hits_ = std::make_shared<int>(0);
    int made_ = 0;
};

TEST_F(AlbumLookupTest, ACreateIsTheUsersNewerAlbumOfItsNameAndDescription) {
    for (bool group : {false, true}) {
        const AlbumPlace place = group ? AlbumPlace::ofGroup(kForum, kField) : AlbumPlace::ofClass();
        runTable({group ? "group create" : "class create", "POST",
                  group ? "forum/%@/%@/%@/album/save" : "class/%@/%@/album/add",
                  group ? "forum/%@/%@/%@/album/list" : "class/%@/album/list", true, AlbumChange::Kind::Created,
                  [this] { return Json{{"name", "相册" + std::to_string(++made_)}}; },
                  [place](const Json& target, store_action::Done done) {
                      AlbumActions::createAlbum(place, "11", textOf(target, "name"), "说明", std::move(done));
                  }});
    }
}

TEST_F(AlbumLookupTest, AnEditIsTheAlbumShowingWhatWasSent) {
    for (bool group : {false, true}) {
        const AlbumPlace place = group ? AlbumPlace::ofGroup(kForum, kField) : AlbumPlace::ofClass();
        runTable({group ? "group edit" : "class edit", "POST",
                  group ? "forum/%@/%@/%@/album/save" : "class/%@/%@/album/edit",
                  group ? "forum/%@/%@/%@/album/list" : "class/%@/album/list", false, AlbumChange::Kind::Edited,
                  [this, group] {
                      const std::string id = group ? newGroupAlbum("编辑前" + std::to_string(++made_)) : "502";
                      // The album as the form shows it: as the service lists it now.
                      Json before;
                      for (const auto& album : group ? groupAlbums() : classAlbums())
                          if (textOf(album, "id") == id) before = {{"name", album["name"]}, {"description", album["description"]}};
                      EXPECT_TRUE(before.is_object());
                      return Json{{"id", id}, {"name", "改名" + std::to_string(++made_)}, {"before", before}};
                  },
                  [place](const Json& target, store_action::Done done) {
                      AlbumActions::editAlbum(place, textOf(target, "id"), textOf(target, "name"), "新说明",
                                              Album::fromJson(target["before"]), std::move(done));
                  }});
    }
}

TEST_F(AlbumLookupTest, AnUploadIsAsManyNewerPhotosAsWereSent) {
    for (bool group : {false, true}) {
        const AlbumPlace place = group ? AlbumPlace::ofGroup(kForum, kField) : AlbumPlace::ofClass();
        const std::string album = group ? newGroupAlbum("上传") : "502";
        runTable({group ? "group upload" : "class upload", "POST",
                  group ? "forum/%@/%@/%@/album/save" : "class/%@/album/%@/upload/photo",
                  group ? "forum/%@/%@/%@/%@/photo/list" : "class/album/%@/photo/list", true, AlbumChange::Kind::PhotosAdded,
                  // Each case's upload carries a caption of its own: the same pictures with
                  // the same caption on the same album are one action.
                  [this] { return Json{{"caption", "说明" + std::to_string(++made_)}}; },
                  [place, album](const Json& target, store_action::Done done) {
                      PhotoActions::uploadPhotos(place, album, textOf(target, "caption"), pictures(),
                                                 std::move(done));
                  }});
    }
}

// An upload whose reply was lost, then another of other pictures to the same album whose
// reply came back naming its photo, the first taken late or never: the photo the other's
// reply named is none of the first's. The first is done only by a photo of its own, and not
// taken when the other's is the only new one.
TEST_F(AlbumLookupTest, AnotherUploadsNamedPhotosAreNoneOfAnUnknownUploads) {
    for (bool group : {false, true}) {
        const AlbumPlace place = group ? AlbumPlace::ofGroup(kForum, kField) : AlbumPlace::ofClass();
        const store_action::Action& upload = group ? album_actions::groupUpload : album_actions::classUpload;
        const std::string route =
            std::string("services/norvo/") + (group ? "forum/%@/%@/%@/album/save" : "class/%@/album/%@/upload/photo");
        const auto handler = service().handlerFor("POST", route);
        ASSERT_TRUE(handler);
        for (bool tookTheFirst : {true, false}) {
            SCOPED_TRACE(std::string(group ? "group" : "class") + (tookTheFirst ? ": taken late" : ": never taken"));
            settleTheEarlierCases();
            const std::string album = group ? newGroupAlbum("两次上传" + std::to_string(++made_)) : "502";
            // The first upload's request is held (the service acts on it later, or never);
            // what follows it is served as it comes.
            auto held = std::make_shared<std::optional<RecordedRequest>>();
            auto requests = std::make_shared<int>(0);
            service().route("POST", route, [handler, held, requests](const RecordedRequest& request) {
                if (++*requests == 1) {
                    *held = request;
                    return Reply::json({{"success", 1}});
                }
                return handler(request);
            });
            service().setFault("POST", route, Fault(Fault::Outcome::ActThenClose, 0, 1));
            const auto uploadOf = [&](const std::string& caption) {
                std::optional<StoreOutcome> told;
                PhotoActions::uploadPhotos(place, album, caption, pictures(),
                                           [&told](const StoreOutcome& outcome) { told = outcome; });
                EXPECT_TRUE(pumpUntil([&] { return told.has_value(); }));
                return told.value_or(StoreOutcome{});
            };
            ASSERT_EQ(int(uploadOf("先传的" + std::to_string(made_)).kind), int(StoreOutcome::Kind::Unknown));
            ASSERT_TRUE(uploadOf("另一张" + std::to_string(made_)).done());
            ASSERT_TRUE(held->has_value());
            if (tookTheFirst) handler(**held);

            // Looked up once the service can no longer be acting on the first.
            seen_.clear();
            advance(10 * 60);
            store_action::lookUpAgain("1001");
            ASSERT_TRUE(waitForReplies());
            platform::RunLoop::main().pump();
            const auto first = store_action::entryOf(upload, album);
            if (tookTheFirst) {
                EXPECT_FALSE(first.has_value()) << "the first, its own photo found, is done";
                EXPECT_EQ(appliedAs(AlbumChange::Kind::PhotosAdded), 1u);
            } else {
                ASSERT_TRUE(first.has_value());
                EXPECT_TRUE(first->notTaken) << "the other's photo is not the first's";
                EXPECT_EQ(appliedAs(AlbumChange::Kind::PhotosAdded), 0u);
            }
            EXPECT_EQ(*requests, 2) << "nothing went again by itself";
            if (first) store_action::letGo(*first);
        }
    }
    EXPECT_TRUE(requestsOutsideTheSendPath().empty());
}

TEST_F(AlbumLookupTest, ADeletionIsEveryPhotoAskedForGoneFromTheAlbum) {
    for (bool group : {false, true}) {
        const AlbumPlace place = group ? AlbumPlace::ofGroup(kForum, kField) : AlbumPlace::ofClass();
        const std::string album = group ? newGroupAlbum("删照片", 20) : "502";
        runTable({group ? "group delete" : "class delete", group ? "GET" : "POST",
                  group ? "forum/%@/%@/%@/%@/photo/remove" : "class/%@/album/%@/photo/delete",
                  group ? "forum/%@/%@/%@/%@/photo/list" : "class/album/%@/photo/list", false, AlbumChange::Kind::PhotosDeleted,
                  [this, album, group] {
                      const Json photos = photosOf(album, group);
                      EXPECT_GE(photos.size(), 2u);
                      return Json{{"photos", Json::array({photos.at(0), photos.at(1)})}};
                  },
                  [place, album](const Json& target, store_action::Done done) {
                      std::vector<AlbumPhoto> photos;
                      for (const Json& photo : target["photos"]) photos.push_back(AlbumPhoto::fromJson(photo));
                      PhotoActions::deletePhotos(place, album, photos, std::move(done));
                  }});
    }
}

TEST_F(AlbumLookupTest, ARemovalIsTheGroupAlbumGoneFromTheGroupsList) {
    runTable({"group remove", "GET", "forum/%@/%@/%@/album/%@/remove", "forum/%@/%@/%@/album/list", false,
              AlbumChange::Kind::Removed, [this] { return Json{{"id", newGroupAlbum("要删的" + std::to_string(++made_))}}; },
              [](const Json& target, store_action::Done done) {
                  AlbumActions::removeAlbum(AlbumPlace::ofGroup(kForum, kField), textOf(target, "id"), std::move(done));
              }});
}

}  // namespace
