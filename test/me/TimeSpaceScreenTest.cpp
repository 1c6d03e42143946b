// The personal space screen against the sample service: pages, the header's figures and
// pull, the add-friend button, the cover version, preview mode and bad replies.

#include "SpaceFixture.h"

#include "albums/ImageCropperView.h"
#include "albums/MVTCropImageNewViewController.h"
#include "details/MVTDetailsViewController.h"
#include "me/SettingsStore.h"
#include "me/MVTChageBgImageViewController.h"
#include "me/MVTPathView.h"
#include "me/MVTPrivacySettingViewController.h"

#include "core/MVTPublicMethod.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <atomic>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using testing_support::SpaceTest;

namespace {

// Ids run upward from `from` while the datelines fall by an hour per post, newest first. Each call
// starts again at the same dateline, so `posts(19, 21)` continues the ids of `posts(20)` but not
// its times.
Json posts(int count, int from = 1) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", from + i}, {"uid", 1001}, {"content", "第" + std::to_string(from + i) + "条"},
                        {"dateline", 1767500000 - i * 3600}});
    return list;
}

// A null `friendStatus` means no relation between viewer and owner. The dateline is the version of
// the space's cover, and the cover tests expect exactly this number to be kept once the cover has
// been fetched.
Json spaceInfo(Json friendStatus = nullptr) {
    return {{"essayCount", 42}, {"viewCount", 7}, {"status", "认真备课中"}, {"role", "teacher"},
            {"friendStatus", friendStatus}, {"dateline", 1767000001}};
}

class TimeSpaceScreenTest : public SpaceTest {
protected:
    void TearDown() override {
        // The files offered by the picker are set on the class, so they are cleared here for the
        // sake of the next test.
        ImagePickerController::resetSources();
        SpaceTest::TearDown();
    }
    // The first id is the viewer, the second the owner of the space. Tests signed in as 1001 send
    // to a path with that id in both places, so routes on this path do not answer them.
    const std::string listPath = "user/2001/space/1001/feed/list";
    // Serves `pages[0]` as page 1, `pages[1]` as page 2 and so on; a page past the end gets an
    // empty list. The pages live in a shared pointer because the handler is called long after this
    // method has returned.
    void answerPages(std::vector<Json> pages) {
        auto shared = std::make_shared<std::vector<Json>>(std::move(pages));
        service().route("GET", "services/norvo/" + listPath, [shared](const RecordedRequest& request) {
            const std::size_t page = std::stoul(request.queryValue("page").value_or("1"));
            Json list = page <= shared->size() ? (*shared)[page - 1] : Json::array();
            return Reply::json({{"spaceInfo", spaceInfo()}, {"list", list}, {"success", 1}});
        });
    }
    std::string footerTitle(MVTTimeSpaceViewController& space) {
        return space.loadMoreButton()->titleForState(ControlStateNormal);
    }
};

// A timeline's posts name no author, or name one only in part: each opens its detail with
// the space's owner as its author, on the first page as on a further one.
TEST_F(TimeSpaceScreenTest, EveryTimelinePostOpensNamingTheOwnerAsItsAuthor) {
    // Three ways for the author to be missing: no author fields at all, a uid with a null name,
    // and an empty uid with the text "<null>" as role. A reader that accepts any present field
    // would let the last one through.
    const Json first = Json::array({{{"id", 1}, {"content", "无作者"}, {"dateline", 1767500000}},
                                    {{"id", 2}, {"uid", 1001}, {"name", nullptr}, {"content", "无名字"}, {"dateline", 1767400000}},
                                    {{"id", 3}, {"uid", ""}, {"role", "<null>"}, {"content", "空的"}, {"dateline", 1767300000}}});
    const Json further = Json::array({{{"id", 4}, {"content", "下一页"}, {"dateline", 1767200000}}});
    answerPages({first, further});
    auto space = openSpace("1001");
    // Called directly because the first page holds three posts, fewer than a full page. The fourth
    // post can only come from page 2, so waiting for a size of 4 proves that page was added.
    space->loadMore();
    ASSERT_TRUE(pumpUntil([&] { return space->dataArray().size() == 4 && !space->isMoring(); }));
    for (std::size_t row = 0; row < space->dataArray().size(); ++row) {
        SCOPED_TRACE(row);
        space->didSelectRowAtIndexPath(*space->tableView(), {0, int(row)});
        driver->pump();
        auto details = std::dynamic_pointer_cast<MVTDetailsViewController>(navigation->topViewController());
        ASSERT_TRUE(details);
        const Person author = details->myDict().author;
        EXPECT_EQ(author.uid, "1001");
        EXPECT_EQ(author.name, "王老师");
        EXPECT_EQ(author.role, "teacher");
        // The posts were numbered 1 to 4 in list order, so row 0 has to open post 1. This ties the
        // author checks above to the post that was really tapped.
        EXPECT_EQ(details->modelID(), std::to_string(row + 1));
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(TimeSpaceScreenTest, PagesOfTwentyKeepLoadingAndNineteenEndIt) {
    answerPages({posts(20), posts(19, 21)});
    auto space = openSpace("1001");
    ASSERT_EQ(space->dataArray().size(), 20u);
    EXPECT_EQ(footerTitle(*space), "点击加载更多");
    // `currentPage` is the page to ask for next, not the one shown, so it stands at 2 as soon as
    // page 1 is in.
    EXPECT_EQ(space->currentPage(), 2);
    const auto first = requestsTo(listPath).front();
    EXPECT_EQ(first.queryValue("limit"), "20");
    EXPECT_EQ(first.queryValue("page"), "1");
    space->loadMore();
    ASSERT_TRUE(pumpUntil([&] { return !space->isMoring(); }));
    // 20 and 19 make 39. The second page is one short of the limit of 20, and that shortfall is
    // what marks the end of the list; no separate request for an empty page is needed.
    EXPECT_EQ(space->dataArray().size(), 39u);
    EXPECT_EQ(requestsTo(listPath).back().queryValue("page"), "2");
    EXPECT_EQ(footerTitle(*space), "已经加载全部");
    EXPECT_FALSE(space->loadMoreButton()->isEnabled());
    // Reaching the last row now asks for nothing more.
    const std::size_t before = countTo(listPath);
    // Index 38 is the last of the 39 rows. The screen takes the showing of a last row as a wish
    // for more, so the ended state has to hold that back. The cell passed in is just a
    // placeholder.
    space->willDisplayCell(*space->tableView(), *std::make_shared<TableViewCell>(), {0, 38});
    driver->pump();
    EXPECT_EQ(countTo(listPath), before);
    // A refresh starts again from page 1 and keeps only the first page.
    space->headView()->setRefresh(true);
    // Plays the end of a pull by hand: the header is armed first, then the list reports that it
    // has come to rest. The screen starts the refresh from this call.
    space->scrollViewDidEndDecelerating(*space->tableView());
    ASSERT_TRUE(pumpUntil([&] { return !space->isLoading(); }));
    EXPECT_EQ(requestsTo(listPath).back().queryValue("page"), "1");
    EXPECT_EQ(space->dataArray().size(), 20u);
    EXPECT_EQ(space->currentPage(), 2);
}

TEST_F(TimeSpaceScreenTest, HeaderShowsFiguresAndTheFooterHidesWhileEmpty) {
    answerPages({Json::array()});
    auto space = openSpace("1001");
    EXPECT_TRUE(space->dataArray().empty());
    space->tableView()->reloadData();
    // The table is reloaded and asked for its row count before the footer is read, so the check
    // sees the state that belongs to an empty list and not one from before the reply.
    space->tableView()->numberOfRowsInSection(0);
    EXPECT_TRUE(space->loadMoreButton()->isHidden());
    // The service sends the figures as numbers; the header shows them as plain text.
    EXPECT_EQ(space->headView()->tuShuoCountLabel()->text(), "42");
    EXPECT_EQ(space->headView()->scanCountLabel()->text(), "7");
    EXPECT_EQ(space->headView()->userSignLabel()->text(), "认真备课中");
    EXPECT_EQ(space->title(), "个人动态");
    // The first appearance stopped the first load's spinner.
    EXPECT_FALSE(space->headView()->activityIndicator()->isAnimating());
}

TEST_F(TimeSpaceScreenTest, FeedErrorEmptiesTheListAndStopsFurtherRefreshes) {
    signIn("2001");
    service().route("GET", "services/norvo/" + listPath, [](const RecordedRequest&) {
        return Reply::json({{"spaceInfo", spaceInfo()}, {"feedError", "无访问权限"}});
    });
    // The `false` keeps the fixture from waiting for the usual end of loading, which does not come
    // here: the screen stays in its loading state after a refusal.
    auto space = openSpace("1001", false);
    // The first appearance stops the header's spinner while the page is still on its way, so
    // the wait is for what the refused reply shows.
    ASSERT_TRUE(pumpUntil([&] { return space->headView()->userSignLabel()->isHidden(); }));
    driver->pump();
    EXPECT_EQ(countTo(listPath), 1u);
    EXPECT_TRUE(space->dataArray().empty());
    EXPECT_TRUE(space->headView()->userSignLabel()->isHidden());
    EXPECT_TRUE(space->headView()->tuShuoCountLabel()->isHidden());
    // The loading flag is still set after the refusal, and that is what holds back the refresh
    // below: the count of list requests stays at 1.
    EXPECT_TRUE(space->isLoading());
    space->refreshTimeline();
    driver->pump();
    EXPECT_EQ(countTo(listPath), 1u);
}

TEST_F(TimeSpaceScreenTest, SampleServiceKeepsAPrivateSpaceFromOthers) {
    signIn("1001");
    // Nothing is routed here, so the sample service answers by its own rules. The hidden signature
    // is the same sign of a refusal that the test with a `feedError` reply looks for.
    auto space = openSpace("3001", false);
    ASSERT_TRUE(pumpUntil([&] { return countTo("user/1001/space/3001/feed/list") == 1; }));
    driver->pump();
    EXPECT_TRUE(pumpUntil([&] { return space->headView()->userSignLabel()->isHidden(); }));
    EXPECT_TRUE(space->dataArray().empty());
}

// Only a null status gives the button. 0, 1 and even an empty text each count as a relation. The
// last two cases keep the null and change one side to a parent instead: first the viewer 3001,
// then the owner through the role in the reply.
TEST_F(TimeSpaceScreenTest, AddFriendOnlyWhereNobodyIsAParentAndNoRelationExists) {
    struct Case {
        const char* signedIn;
        Json info;
        bool button;
    } cases[] = {
        {"2001", spaceInfo(nullptr), true},
        {"2001", spaceInfo(0), false},
        {"2001", spaceInfo(1), false},
        {"2001", spaceInfo(""), false},
        {"3001", spaceInfo(nullptr), false},
        {"2001", [] { Json info = spaceInfo(nullptr); info["role"] = "parent"; return info; }(), false},
    };
    for (const auto& c : cases) {
        signIn(c.signedIn);
        const Json info = c.info;
        // The `%@` stands for any viewer id, since the cases sign in as different users. The route
        // is set again on each round, so the newest reply is the one served.
        service().route("GET", "services/norvo/user/%@/space/1001/feed/list", [info](const RecordedRequest&) {
            return Reply::json({{"spaceInfo", info}, {"list", posts(1)}});
        });
        auto space = openSpace("1001");
        EXPECT_EQ(space->addFriendButton() != nullptr, c.button) << c.signedIn << " " << c.info.dump();
        // The button must also be absent from the navigation bar, not just from the accessor, so
        // both are compared with the same expectation.
        EXPECT_EQ(space->navigationItem().rightBarButtonItem() != nullptr, c.button) << c.info.dump();
    }
}

TEST_F(TimeSpaceScreenTest, ApplicationOfTwentyUnitsIsSentAndTwentyOneIsAskedAgain) {
    answerPages({posts(3)});
    service().route("GET", "services/norvo/" + listPath, [](const RecordedRequest&) {
        return Reply::json({{"spaceInfo", spaceInfo(nullptr)}, {"list", posts(3)}});
    });
    service().setReply("POST", "services/norvo/2001/friend/1001/apply", Reply::json({{"success", 1}}));
    auto space = openSpace("1001");
    ASSERT_TRUE(space->addFriendButton());
    const std::string twenty = "我是李明请通过我的好友申请谢谢王老师您好";
    // Makes sure the sample text really sits on the limit. Its 20 characters are one UTF-16 unit
    // each but 60 bytes in UTF-8, so a limit counted in bytes would refuse it.
    ASSERT_EQ(utf16Length(twenty), 20u);
    space->addFriend();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 203);
    // The added mark makes 21 units, one too many. The prompt has to come back with the whole text
    // still in its field so that the user can shorten it, and nothing may have been sent by then.
    alert->textFieldAtIndex(0)->setText(twenty + "!");
    alert->clickButtonAtIndex(1);
    alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "你所添加的申请信息超出20字符限定,请删除多余的字符");
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), twenty + "!");
    EXPECT_EQ(countTo("2001/friend/1001/apply"), 0u);
    alert->textFieldAtIndex(0)->setText(twenty);
    alert->clickButtonAtIndex(1);
    // Waiting for the request alone would be too early: the reply still has to be handled. The
    // progress display going away marks that point.
    ASSERT_TRUE(pumpUntil([&] { return countTo("2001/friend/1001/apply") == 1 && !hudShowing(space->view()); }));
    driver->pump();
    EXPECT_EQ(requestsTo("2001/friend/1001/apply").front().formValue("script"), twenty);
    EXPECT_FALSE(space->navigationItem().rightBarButtonItem());
}

TEST_F(TimeSpaceScreenTest, ARefusedApplicationIsAFailureNotASuccess) {
    service().route("GET", "services/norvo/" + listPath, [](const RecordedRequest&) {
        return Reply::json({{"spaceInfo", spaceInfo(nullptr)}, {"list", posts(1)}});
    });
    service().setReply("POST", "services/norvo/2001/friend/1001/apply", Reply::json({{"success", false}}));
    auto space = openSpace("1001");
    space->addFriend();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    alert->clickButtonAtIndex(1);
    // The prompt itself may still be the top alert for a while, so the wait compares the message
    // instead of asking whether any alert is up.
    ASSERT_TRUE(pumpUntil([&] {
        auto top = AlertView::topAlert();
        return top && top->message() == "请求添加好友失败";
    }));
    // The button stays after a failure, so the application can be made again. After an accepted
    // one it is gone.
    EXPECT_TRUE(space->navigationItem().rightBarButtonItem());
}

TEST_F(TimeSpaceScreenTest, CoverIsFetchedOnTheFirstVisitOnlyAndKeptUnderTheOwner) {
    answerPages({posts(2)});
    const std::string cover = "space/1001/frontcover";
    // Counts requests for the cover by exact path; the comparison yields 0 or 1 and is added up.
    // Other pictures the screen loads do not disturb the count.
    auto covers = [&] {
        std::size_t n = 0;
        for (const auto& r : service().requests()) n += r.path == "/" + cover;
        return n;
    };
    openSpace("1001");
    // The stored version is the signal to wait for, and it has to equal the dateline in
    // `spaceInfo`. The key begins with 1001, the owner, although 2001 is the one visiting.
    ASSERT_TRUE(pumpUntil([&] {
        return UserDefaults::standard().stringForKey("1001_spaceBGDateLine").value_or("") == "1767000001";
    }));
    EXPECT_EQ(covers(), 1u);
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(SettingsStore::coverFile("1001")));
    // The service sends a PNG; the cover is kept as a JPEG all the same.
    const auto kept = readFile(SettingsStore::coverFile("1001"));
    ASSERT_TRUE(kept);
    // FF D8 FF are the first bytes of a JPEG file, whereas a PNG starts with other ones. This
    // shows that the picture was encoded anew and not just written down as it came.
    EXPECT_EQ(kept->substr(0, 3), "\xFF\xD8\xFF");
    // A second visit with the same version fetches nothing and shows the kept cover.
    auto again = openSpace("1001");
    driver->pump();
    EXPECT_EQ(covers(), 1u);
    EXPECT_TRUE(again->headView()->img_banner()->image());
}

TEST_F(TimeSpaceScreenTest, PreviewBlocksTheScreenAndBackReturnsToTheChooser) {
    signIn("1001");
    auto space = openSpace("1001");
    // Taken after the first page has been loaded, so that any refresh or further page during the
    // preview shows up as a difference.
    const std::size_t pages = countTo("user/1001/space/1001/feed/list");
    // The cover sheet's "更换背景" pushes the chooser; its "星空" hands the preview back.
    space->goToChageBgImage();
    auto sheet = ActionSheet::topSheet();
    ASSERT_TRUE(sheet);
    sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex());
    driver->pump();
    auto chooser = space->chageBgImageViewController();
    ASSERT_TRUE(chooser);
    ASSERT_EQ(navigation->topViewController(), chooser);
    // The tile's tag leads to the cover's id: tag 3 gives 154, tag 0 gives 151 and tag 7 gives
    // 158, that is 151 plus the tag.
    chooser->imageButtonClick(3);
    driver->pump();
    ASSERT_EQ(navigation->topViewController(), space);
    EXPECT_TRUE(space->isScanBackGround());
    EXPECT_EQ(space->imageId(), "154");
    EXPECT_EQ(space->title(), "背景预览");
    ASSERT_TRUE(space->confirmBar() && space->confirmBar()->superview());
    // Nothing of the screen reacts now.
    space->refreshTimeline();
    space->loadMore();
    space->didSelectRowAtIndexPath(*space->tableView(), {0, 0});
    space->goToPersonDetail();
    driver->pump();
    EXPECT_EQ(countTo("user/1001/space/1001/feed/list"), pages);
    EXPECT_EQ(navigation->topViewController(), space);
    space->goback();
    driver->pump();
    EXPECT_EQ(navigation->topViewController(), chooser);
    // The chooser's back clears the preview; the tiles give 151 and 158.
    chooser->backButtonClick();
    // Twenty steps of 0.1 with a pump after each let the return to the space run to its end, which
    // a single pump may not do.
    for (int i = 0; i < 20; ++i) {
        advance(0.1);
        driver->pump();
    }
    ASSERT_EQ(navigation->topViewController(), space);
    EXPECT_FALSE(space->isScanBackGround());
    // The chooser is pushed again for each tile because choosing one leads back to the space. The
    // last round leaves the preview on 158, the id that is confirmed below.
    for (auto [tag, id] : {std::pair{0, "151"}, std::pair{7, "158"}}) {
        navigation->pushViewController(chooser, false);
        driver->pump();
        ASSERT_EQ(navigation->topViewController(), chooser);
        chooser->imageButtonClick(tag);
        driver->pump();
        EXPECT_EQ(space->imageId(), id);
    }
    // Confirming sends the cover id and keeps the reply as the new version.
    space->confirmCoverChange();
    ASSERT_TRUE(pumpUntil([&] { return !space->isScanBackGround(); }));
    const auto uploads = requestsTo("user/1001/cover/upload");
    ASSERT_EQ(uploads.size(), 1u);
    // A cover chosen from the tiles travels as its id in a part named "front"; a picture of the
    // user's own goes in a part named "image", as the cropping test shows.
    ASSERT_EQ(uploads.front().parts.size(), 1u);
    EXPECT_EQ(uploads.front().parts.front().name, "front");
    EXPECT_EQ(uploads.front().parts.front().bytes, "158");
    EXPECT_EQ(UserDefaults::standard().stringForKey("1001_spaceBGDateLine").value_or(""), "1767000100");
    EXPECT_EQ(space->title(), "个人空间");
}

// The service's cover, fetched when the space opened, can arrive after the owner chose and
// sent another one: the chosen cover stays on screen, on disk and as the kept version.
TEST_F(TimeSpaceScreenTest, ACoverFetchThatLandsAfterAChosenCoverLeavesTheChosenOne) {
    signIn("1001");
    // Both the handler and the test own the hold: the handler attaches it to the reply, and the
    // test lets the reply go at the moment it chooses.
    auto held = std::make_shared<sample_service::Hold>();
    const std::string oldCover = Image::imageWithColor(Color::rgb255(200, 0, 0), {64, 48})->pngData();
    service().route("GET", "space/1001/frontcover", [held, oldCover](const RecordedRequest&) {
        Reply cover = Reply::text(oldCover, "image/png");
        cover.hold = held;
        return cover;
    });
    auto space = openSpace("1001");
    // The fetch of the service's cover is on its way and held there.
    ASSERT_TRUE(pumpUntil([&] {
        // The list is copied into a local first, so that `begin` and `end` belong to the same
        // vector while the service goes on recording.
        const auto all = service().requests();
        return std::any_of(all.begin(), all.end(), [](const auto& r) { return r.path == "/space/1001/frontcover"; });
    }));
    auto chooser = std::make_shared<MVTChageBgImageViewController>();
    navigation->pushViewController(chooser, false);
    driver->pump();
    chooser->imageButtonClick(7);
    driver->pump();
    ASSERT_TRUE(space->isScanBackGround());
    space->confirmCoverChange();
    ASSERT_TRUE(pumpUntil([&] { return !space->isScanBackGround(); }));
    // File and picture are noted before the late cover is let go. Taken later, they could already
    // be the wrong ones, and the comparisons at the end would prove nothing.
    const auto chosen = readFile(SettingsStore::coverFile("1001"));
    ASSERT_TRUE(chosen);
    const auto shown = space->headView()->img_banner()->image();
    // The late cover lands, and everything it started is done.
    held->release();
    ASSERT_TRUE(waitForReplies());
    driver->pump();
    EXPECT_EQ(UserDefaults::standard().stringForKey("1001_spaceBGDateLine").value_or(""), "1767000100");
    // Compared inside `EXPECT_TRUE` so that a failure prints the message and not the bytes of two
    // picture files.
    EXPECT_TRUE(readFile(SettingsStore::coverFile("1001")) == chosen) << "the late cover replaced the file";
    EXPECT_TRUE(space->headView()->img_banner()->image() == shown) << "the late cover replaced the header";
}

TEST_F(TimeSpaceScreenTest, AnOwnCoverIsFramedOnTheCropScreenBeforeItIsSent) {
    signIn("1001");
    const auto file = Paths::documentsDirectory() / "library" / "cover.png";
    ASSERT_TRUE(writeFileAtomically(file, Image::imageWithColor(Color::rgb255(20, 120, 40), {64, 48})->pngData()));
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {file});
    auto space = openSpace("1001");
    auto chooser = std::make_shared<MVTChageBgImageViewController>();
    // "自定义" → "相册" → the picture → the crop screen; `dragAway` moves the picture out
    // of the square before "上传".
    auto pickAndCrop = [&](bool dragAway) {
        navigation->pushViewController(chooser, false);
        driver->pump();
        chooser->imageButtonClick(8);
        auto sheet = ActionSheet::topSheet();
        ASSERT_TRUE(sheet);
        // One past the first of the sheet's choices, which is the photo library; the file was set
        // for that source and no other.
        sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex() + 1);
        driver->pump();
        auto picker = std::dynamic_pointer_cast<ImagePickerController>(chooser->presentedViewController());
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->pickFileAtIndex(0));
        driver->settle();
        auto stack = std::dynamic_pointer_cast<NavigationController>(chooser->presentedViewController());
        ASSERT_TRUE(stack);
        auto crop = std::dynamic_pointer_cast<MVTCropImageNewViewController>(stack->topViewController());
        ASSERT_TRUE(crop);
        if (dragAway) {
            auto square = crop->cropImageView();
            const Point centre = square->convertPointTo({square->bounds().width() / 2, square->bounds().height() / 2}, nullptr);
            // 1000 points downward carries the 64 by 48 picture clear of the square, so there is
            // nothing left inside it to cut out.
            driver->drag(centre, {centre.x, centre.y + 1000}, 20);
        }
        crop->sendAction();
        driver->settle();
        ASSERT_FALSE(chooser->presentedViewController());
    };
    // Moved wholly out of the square: no picture, nothing sent, the chooser stays.
    pickAndCrop(true);
    // Gives an upload that was wrongly started time to reach the service before its absence is
    // checked.
    advance(1);
    driver->pump();
    EXPECT_TRUE(requestsTo("user/1001/cover/upload").empty());
    EXPECT_EQ(navigation->topViewController(), chooser);
    // The chooser is taken off again because `pickAndCrop` begins by pushing it.
    navigation->popViewController(false);
    driver->pump();
    // Sent as it was framed: the whole picture as part "image", then kept as the cover.
    pickAndCrop(false);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/1001/cover/upload").size() == 1 && !hudShowing(chooser->view()); }));
    const auto upload = requestsTo("user/1001/cover/upload").front();
    ASSERT_EQ(upload.parts.size(), 1u);
    EXPECT_EQ(upload.parts[0].name, "image");
    auto sent = Image::imageWithData(upload.parts[0].bytes);
    ASSERT_TRUE(sent);
    // The size is still that of the source file: framing a picture that was not moved neither
    // trims it nor scales it up to the square.
    EXPECT_EQ(sent->size(), Size(64, 48));
    ASSERT_TRUE(pumpUntil([&] { return fileExists(SettingsStore::coverFile("1001")); }));
}

TEST_F(TimeSpaceScreenTest, ACoverReplyWithAFalseSuccessIsAFailure) {
    signIn("1001");
    service().setReply("POST", "services/norvo/user/1001/cover/upload",
                       Reply::json({{"success", false}, {"message", "不行"}}));
    auto space = openSpace("1001");
    // The first visit fetches the service's cover and stores its version. That has to be over
    // before the key is set to "old", or the fetch could overwrite it and spoil the last check.
    ASSERT_TRUE(pumpUntil([&] { return UserDefaults::standard().stringForKey("1001_spaceBGDateLine").has_value(); }));
    UserDefaults::standard().setString("1001_spaceBGDateLine", "old");
    // Sets up the preview directly, without going through the chooser: picture, cover id and the
    // preview flag are what `confirmCoverChange` has to work with here.
    space->setImageData(Image::imageNamed("4.jpg")->pngData());
    space->setImageId("154");
    space->setIsScanBackGround(true);
    space->confirmCoverChange();
    ASSERT_TRUE(pumpUntil([&] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->message(), "更换空间背景失败,请重新更改");
    // After the failure the preview is still on, so the choice can be confirmed once more, and the
    // stored version still describes the cover that was there before.
    EXPECT_TRUE(space->isScanBackGround());
    EXPECT_EQ(UserDefaults::standard().stringForKey("1001_spaceBGDateLine").value_or(""), "old");
}

TEST_F(TimeSpaceScreenTest, AvatarTapClimbsToTheSpaceButNotPastTheProfile) {
    auto space = openSpace("1001");
    driver->tap(space->headView()->avatarButton());
    driver->pump();
    auto profile = std::dynamic_pointer_cast<MVTPersonDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->userDict().raw["uid"], "1001");
    EXPECT_EQ(profile->view()->accessibilityHint(), "timeSpace");
    // The profile shows its progress display while it loads. The tap below waits for it to go so
    // that it meets the header and not the display.
    ASSERT_TRUE(pumpUntil([&] { return !hudShowing(profile->view()); }));
    // The profile's header answers nothing: its avatar does not open anything.
    const std::size_t depth = navigation->viewControllers().size();
    driver->tap(profile->headView()->avatarButton());
    driver->pump();
    // The depth is compared as well as the top screen, since a second profile pushed on top would
    // be a screen of the same kind.
    EXPECT_EQ(navigation->viewControllers().size(), depth);
    EXPECT_EQ(navigation->topViewController(), profile);
}

TEST_F(TimeSpaceScreenTest, OwnSpaceHasSettingsExceptForAParent) {
    signIn("1001");
    auto space = openSpace("1001");
    ASSERT_TRUE(space->navigationItem().rightBarButtonItem());
    // The same place in the bar holds "add friend" on somebody else's space. On one's own it leads
    // to the privacy settings, and the hint set on that view tells it where it was opened from.
    space->gotoSetting();
    driver->pump();
    auto privacy = std::dynamic_pointer_cast<MVTPrivacySettingViewController>(navigation->topViewController());
    ASSERT_TRUE(privacy);
    EXPECT_EQ(privacy->view()->accessibilityHint(), "personalSpace");
    signIn("3001");
    auto parents = openSpace("3001");
    EXPECT_FALSE(parents->navigationItem().rightBarButtonItem());
}

TEST_F(TimeSpaceScreenTest, PullArmsBelowMinus44AndDisarmsWhenTheFingerMovesBack) {
    auto header = MVTPathView::make("1001", false);
    header->scrollViewWillBeginDragging();
    // The border itself does not arm: the offset has to be below -44, so -44 is refused and -44.5
    // accepted.
    header->setOffsetY(-44);
    EXPECT_FALSE(header->refresh());
    header->setOffsetY(-44.5);
    EXPECT_TRUE(header->refresh());
    header->setOffsetY(-30);
    EXPECT_FALSE(header->refresh()) << "moving back above -44 with the finger down disarms";
    header->setOffsetY(-50);
    // Lifting the finger is what fixes the armed state. The same move back to -30 that disarmed
    // the header a few lines above now leaves it armed, which gives the list time to come to rest
    // before the refresh starts.
    header->scrollViewDidEndDragging();
    header->setOffsetY(-30);
    EXPECT_TRUE(header->refresh()) << "released below -44 stays armed";
    // The spinner stands 15 points below the offset: -30 gives -15 and 0 gives 15. At -40 it stays
    // where it was instead of moving to -25.
    EXPECT_DOUBLE_EQ(header->activityIndicator()->frame().y(), -15);
    header->setOffsetY(-40);
    EXPECT_DOUBLE_EQ(header->activityIndicator()->frame().y(), -15) << "-40 is outside the followed range";
    header->setOffsetY(0);
    EXPECT_DOUBLE_EQ(header->activityIndicator()->frame().y(), 15);
    header->startAnimate();
    header->setOffsetY(-60);
    EXPECT_TRUE(header->refresh());
    // Stopping the spinner also clears the armed flag, so that one pull cannot start two
    // refreshes. The next pull past -44 arms it again.
    header->stopAnimate();
    EXPECT_FALSE(header->refresh());
    header->setOffsetY(-60);
    EXPECT_TRUE(header->refresh());
    // A profile's header keeps the flags but has no spinner or counts.
    auto profile = MVTPathView::make("1001", true);
    EXPECT_FALSE(profile->activityIndicator());
    EXPECT_FALSE(profile->tuShuoCountLabel());
    // No drag was announced to this header, yet it arms: passing the border is enough, and the
    // finger matters only for disarming.
    profile->setOffsetY(-50);
    EXPECT_TRUE(profile->refresh());
    // An empty or null signature leaves the text in place.
    header->setDetail(SpaceInfo::fromJson({{"status", nullptr}}).signature, "1", "2");
    header->setDetail("", "1", "2");
    // The text is the one the header is made with for an owner who has written nothing.
    EXPECT_EQ(header->userSignLabel()->text(), "这家伙太懒了，什么都没有留下");
}

// A reply whose block of figures is null tells no figures: the header keeps the ones it
// showed, never 0.
TEST_F(TimeSpaceScreenTest, ANullBlockOfFiguresLeavesTheFiguresShown) {
    // The handler reads through this pointer, so whatever is stored there is the next reply. The
    // test changes it only after the previous refresh has ended.
    auto answer = std::make_shared<Reply>(Reply::json({{"spaceInfo", spaceInfo()}, {"list", posts(5)}}));
    service().route("GET", "services/norvo/" + listPath, [answer](const RecordedRequest&) { return *answer; });
    auto space = openSpace("1001");
    ASSERT_EQ(space->headView()->tuShuoCountLabel()->text(), "42");
    // A real null and the text "<null>" both have to be taken as no block at all. The posts stay
    // the same, so the figures are the one thing that could change.
    for (const Json& none : {Json(nullptr), Json("<null>")}) {
        SCOPED_TRACE(none.dump());
        *answer = Reply::json({{"spaceInfo", none}, {"list", posts(5)}, {"success", 1}});
        space->refreshTimeline();
        ASSERT_TRUE(pumpUntil([&] { return !space->isLoading(); }));
        EXPECT_EQ(space->headView()->tuShuoCountLabel()->text(), "42");
        EXPECT_EQ(space->headView()->scanCountLabel()->text(), "7");
        EXPECT_EQ(space->headView()->userSignLabel()->text(), "认真备课中");
        EXPECT_EQ(space->essayCount(), "42");
    }
}

TEST_F(TimeSpaceScreenTest, BadRepliesLeaveTheShownPostsAndSayWhatHappened) {
    auto answer = std::make_shared<Reply>(Reply::json({{"spaceInfo", spaceInfo()}, {"list", posts(5)}}));
    service().route("GET", "services/norvo/" + listPath, [answer](const RecordedRequest&) { return *answer; });
    auto space = openSpace("1001");
    ASSERT_EQ(space->dataArray().size(), 5u);
    const std::string huge(3u * 1024 * 1024, 'x');
    // In order: an object where the list should be, a text for the block of figures, a text for
    // the list, a web page, a list entry of 3 MiB, and an array at the top. The second has a
    // proper but empty list and still must not clear the rows.
    const Reply replies[] = {
        Reply::json({{"spaceInfo", spaceInfo()}, {"list", {{"id", 1}}}}),
        Reply::json({{"spaceInfo", "不是字典"}, {"list", Json::array()}}),
        Reply::json({{"spaceInfo", {{"essayCount", "十"}, {"viewCount", "9"}}}, {"list", "不是列表"}}),
        Reply::text("<html>服务器错误</html>", "text/html"),
        Reply::text("{\"list\": [\"" + huge + "\"]}", "application/json"),
        Reply::json(Json::array({1, 2})),
    };
    for (const auto& reply : replies) {
        *answer = reply;
        space->refreshTimeline();
        ASSERT_TRUE(pumpUntil([&] { return !space->isLoading(); }));
        EXPECT_EQ(space->dataArray().size(), 5u) << reply.body.substr(0, 60);
    }
    // These figures come from the third reply: its list is unusable, but its block of figures is
    // taken all the same. The three replies after it bring no figures and leave these standing.
    EXPECT_EQ(space->essayCount(), "0") << "a count as a word reads as 0";
    EXPECT_EQ(space->viewCount(), "9");
}

// A refresh draws again what moved in the timeline: no row when it brings the posts as they
// are, only the row of a post it changed.
TEST_F(TimeSpaceScreenTest, ARefreshDrawsAgainOnlyWhatMovedInTheTimeline) {
    auto answer = std::make_shared<Json>(posts(3));
    service().route("GET", "services/norvo/" + listPath, [answer](const RecordedRequest&) {
        return Reply::json({{"spaceInfo", spaceInfo()}, {"list", *answer}, {"success", 1}});
    });
    auto space = openSpace("1001");
    ASSERT_EQ(space->dataArray().size(), 3u);
    auto table = space->tableView();
    // One word changed in the second post, with ids, order and times untouched, so row 1 is the
    // only one with something new to draw.
    Json changed = posts(3);
    changed[1]["content"] = "改过的";
    const struct {
        const char* what;
        Json list;
        std::vector<int> drawn;
    } cases[] = {
        {"the same posts", posts(3), {}},
        {"a post changed", changed, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *answer = c.list;
        // The table keeps a growing log of its updates. Remembering its length separates what this
        // refresh did from the loading before it.
        const std::size_t before = table->updates().size();
        space->refreshTimeline();
        ASSERT_TRUE(pumpUntil([&] { return !space->isLoading(); }));
        std::vector<int> drawn;
        for (std::size_t i = before; i < table->updates().size(); ++i) {
            // A full reload or an insertion would show the right posts too, so the kind of update
            // is checked along with the row numbers.
            EXPECT_EQ(table->updates()[i].kind, TableViewUpdate::Kind::ReloadRows);
            for (const auto& path : table->updates()[i].rows) drawn.push_back(path.row);
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(space->dataArray().size(), c.list.size());
    }
    EXPECT_EQ(space->dataArray().at(1).content, "改过的");
}

// Scrolling to the last post asks for page 2; a pull while that page is on its way starts
// the list again from the pull's page 1 (newer posts), and the page asked for the list
// before never lands under it: the next page asked is page 2 of the new list.
TEST_F(TimeSpaceScreenTest, APullWhileTheNextPageLoadsKeepsThatPageOutOfTheNewList) {
    auto held = std::make_shared<sample_service::Hold>();
    // Counts requests for page 1 and is shared with the handler; it is atomic because the service
    // may answer on another thread than the test's.
    auto firstPages = std::make_shared<std::atomic<int>>(0);
    service().route("GET", "services/norvo/" + listPath, [held, firstPages](const RecordedRequest& request) {
        const int page = std::stoi(request.queryValue("page").value_or("1"));
        // Page 2 holds the ids 21 to 40. Page 1 gives 1 to 20 the first time and 101 to 120 from
        // then on, so the last id in the list tells which load it came from.
        const Json list = page != 1 ? posts(20, 20 * (page - 1) + 1) : ++*firstPages == 1 ? posts(20) : posts(20, 101);
        Reply reply = Reply::json({{"spaceInfo", spaceInfo()}, {"list", list}, {"success", 1}});
        // Further pages wait at the hold while page 1 passes freely, which lets the pull finish
        // ahead of the page asked for earlier.
        if (page != 1) reply.hold = held;
        return reply;
    });
    auto space = openSpace("1001");
    driver->settle();
    auto table = space->tableView();
    auto pagesAsked = [&](const std::string& page) {
        const auto sent = requestsTo(listPath);
        return std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return r.queryValue("page") == page; });
    };
    // Strokes upward until the list is within one point of its end. The limit of 40 keeps a list
    // that does not move from looping for good.
    auto scrollToEnd = [&] {
        int strokes = 0;
        do testing_support::strokeList(*driver, table, -300);
        while (++strokes < 40 && table->contentOffset().y < table->maximumContentOffset().y - 1);
    };
    scrollToEnd();
    ASSERT_TRUE(pumpUntil([&] { return pagesAsked("2") == 1; }));
    // Back to the top without going past it, then the pull.
    for (int strokes = 0; strokes < 40 && table->contentOffset().y > table->minimumContentOffset().y + 1; ++strokes)
        testing_support::strokeList(*driver, table, std::min(300.0, table->contentOffset().y - table->minimumContentOffset().y));
    testing_support::pullDown(*driver, table);
    // The count is already 1 from opening the space, so 2 means the pull's own request has
    // arrived. Only then is the old page let go.
    ASSERT_TRUE(pumpUntil([&] { return firstPages->load() >= 2 && !space->isLoading(); }));
    held->release();
    ASSERT_TRUE(pumpUntil([&] { return !space->isMoring(); }));
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    // Twenty rows ending in 120: the late page has neither been added below nor put the older
    // posts back.
    EXPECT_EQ(space->dataArray().idAt(space->dataArray().size() - 1).id, "120");
    const std::size_t before = requestsTo(listPath).size();
    scrollToEnd();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath).size() > before && !space->isMoring(); }));
    // Had the late page moved the counter on, this would be page 3 and twenty posts would be
    // missing. `before` picks out the first request made by the new scroll.
    EXPECT_EQ(requestsTo(listPath)[before].queryValue("page"), "2");
    driver->settle();
    // At least 40 and not exactly 40, because these pages are always full and the scroll may
    // already have asked for the one after.
    ASSERT_GE(table->numberOfRowsInSection(0), 40);
    EXPECT_EQ(textOf(space->dataArray().at(20).raw, "id"), "21");
}

// A next page whose reply holds no list of posts is no end of the list: the footer offers
// the same page again, and a tap on it brings the page.
TEST_F(TimeSpaceScreenTest, ANextPageWithoutAListIsOfferedAgain) {
    // Counts every request that is not for page 1. The first is refused without a list, the second
    // brings 19 posts, which also ends the list.
    auto refusals = std::make_shared<std::atomic<int>>(0);
    service().route("GET", "services/norvo/" + listPath, [refusals](const RecordedRequest& request) {
        if (request.queryValue("page") == "1")
            return Reply::json({{"spaceInfo", spaceInfo()}, {"list", posts(20)}, {"success", 1}});
        if (++*refusals == 1) return Reply::json({{"success", 0}, {"message", "服务器忙"}});
        return Reply::json({{"spaceInfo", spaceInfo()}, {"list", posts(19, 21)}, {"success", 1}});
    });
    auto space = openSpace("1001");
    driver->settle();
    auto table = space->tableView();
    auto scrollToEnd = [&] {
        int strokes = 0;
        do testing_support::strokeList(*driver, table, -300);
        while (++strokes < 40 && table->contentOffset().y < table->maximumContentOffset().y - 1);
    };
    // The footer's text has to be found and to lie on the screen; a view that exists outside the
    // visible part does not count.
    auto shown = [&](const std::string& text) {
        auto view = driver->byText(text);
        return view && platform::UiDriver::isOnScreen(*view);
    };
    scrollToEnd();
    ASSERT_TRUE(pumpUntil([&] { return refusals->load() == 1 && !space->isMoring(); }));
    driver->settle();
    // Scrolls again after the refusal has been handled, to bring the footer into view for the
    // checks and the tap.
    scrollToEnd();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    EXPECT_TRUE(shown("点击加载更多"));
    EXPECT_FALSE(shown("已经加载全部"));
    ASSERT_TRUE(driver->tapText("点击加载更多"));
    ASSERT_TRUE(pumpUntil([&] { return refusals->load() == 2 && !space->isMoring(); }));
    // Still page 2: the refused request must not move the counter on, or the posts 21 to 39 would
    // be skipped.
    EXPECT_EQ(requestsTo(listPath).back().queryValue("page"), "2");
    driver->settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 39);
    scrollToEnd();
    EXPECT_TRUE(shown("已经加载全部"));
}

// The rows, in the header's points, where the header's texts change when `views` are
// hidden: the rows their text is drawn on. The texts' layer is drawn by itself, at the
// scale of a handset's screen, so a cover arriving meanwhile changes nothing.
std::pair<double, double> inkRows(MVTPathView& header, const std::vector<std::shared_ptr<Label>>& views) {
    constexpr double scale = 2;
    View& texts = *header.showView();
    const Size size = texts.bounds().size;
    // Rendered twice, with and without the labels; pixels that differ are the labels' ink. The
    // labels are shown again afterwards, so they have to be visible when the function is called.
    const auto shown = Renderer::render(texts, size, scale);
    for (const auto& view : views) view->setHidden(true);
    const auto hidden = Renderer::render(texts, size, scale);
    for (const auto& view : views) view->setHidden(false);
    // Across the columns of the views only: the avatar beside them may arrive meanwhile.
    double left = 1e9, right = -1e9;
    for (const auto& view : views) {
        left = std::min(left, view->frame().x());
        right = std::max(right, view->frame().maxX());
    }
    // Start values that any pixel replaces. If nothing differs they are returned as they are, top
    // above bottom, which the caller's `ASSERT_LT` recognises as text that was not drawn.
    double top = 1e9, bottom = -1e9;
    for (int y = 0; y < shown->pixelHeight(); ++y)
        for (int x = int(left * scale); x < int(right * scale); ++x)
            if (shown->pixelAt(x, y) != hidden->pixelAt(x, y)) {
                top = std::min(top, y / scale);
                // The lower edge of the pixel is used, hence the added 1. At a scale of 2, ink in
                // the pixel rows 20 to 53 gives 10 to 27 points.
                bottom = std::max(bottom, (y + 1) / scale);
            }
    return {top, bottom};
}

// The teacher's own space with a signature, short or longer than its line: the signature
// keeps to one line above "发布动态" and "浏览次数" and is never drawn over them, and both
// rows stay inside the 77-point strip.
TEST_F(TimeSpaceScreenTest, TheSignatureIsNeverDrawnOverThePostAndViewRows) {
    // A short one, a long Chinese one and a long English one. The last two are too long for a
    // label 150 points wide and would wrap or run over if the label allowed it.
    const std::string signatures[] = {
        "认真备课中",
        "每天进步一点点，认真备课，耐心答疑，和同学们一起把每一节课都上好，周末也常在线",
        "Patience and practice, every single day of the school year, with every class",
    };
    for (const auto& signature : signatures) {
        SCOPED_TRACE(signature);
        Json info = spaceInfo();
        info["status"] = signature;
        service().route("GET", "services/norvo/" + listPath, [info](const RecordedRequest&) {
            return Reply::json({{"spaceInfo", info}, {"list", posts(3)}, {"success", 1}});
        });
        auto space = openSpace("1001");
        auto header = space->headView();
        ASSERT_EQ(header->userSignLabel()->text(), signature);
        // The frames overlap on purpose of the layout: the name reaches down to 33 while the
        // signature starts at 27 and ends at 50, and the counts start at 42. Frames therefore
        // cannot show whether texts collide, and the drawn rows are measured below instead.
        EXPECT_EQ(header->userNameLabel()->frame(), Rect(77, 10, 150, 23));
        EXPECT_EQ(header->userSignLabel()->frame(), Rect(77, 27, 150, 23));
        EXPECT_EQ(header->tushuoLabel()->frame(), Rect(77, 42, 60, 20));
        EXPECT_EQ(header->tuShuoCountLabel()->frame(), Rect(137, 42, 60, 20));
        EXPECT_EQ(header->scanLabel()->frame(), Rect(77, 55, 60, 20));
        EXPECT_EQ(header->scanCountLabel()->frame(), Rect(137, 55, 45, 20));

        const auto name = inkRows(*header, {header->userNameLabel()});
        const auto sign = inkRows(*header, {header->userSignLabel()});
        const auto rows = inkRows(*header,
                                  {header->tushuoLabel(), header->tuShuoCountLabel(), header->scanLabel(),
                                   header->scanCountLabel()});
        // Without these two checks a text that is missing altogether would pass the comparisons
        // after them or fail them with a misleading message.
        ASSERT_LT(sign.first, sign.second) << "the signature is not drawn";
        ASSERT_LT(rows.first, rows.second) << "the counts are not drawn";
        EXPECT_LE(name.second, sign.first) << "the name runs into the signature";
        EXPECT_LE(sign.second, rows.first) << "the signature runs over the post and view rows";
        // The label is 23 points high. Ink spread over more than 20 of them would mean a second
        // line has been squeezed in.
        EXPECT_LE(sign.second - sign.first, 20) << "the signature takes more than its one line";
        EXPECT_LE(rows.second, MVTPathView::kHeight) << "the view row leaves the strip";
    }
}

}  // namespace
