// One announcement card: the picture grid by count, the thumbnails' 7-day cache, the
// body's line breaks, the voice and file buttons and what the card asks of its list.

#include "ContactsFixture.h"

#include "contacts/MVTGongGaoTableViewCell.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <filesystem>

#include <utime.h>

using Json = nlohmann::json;

namespace {

// Stands in for the list that a card reports to. Each callback appends one line of text to
// `calls`, so a test compares the callbacks, their arguments and their order with one vector of
// strings.
class RecordingGongGaoList : public MVTGongGaoCellDelegate {
public:
    void toDownLoadAudioWith(const std::string& resourceId, int row) override {
        calls.push_back("download " + resourceId + " " + std::to_string(row));
    }
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name, const std::string& type) override {
        calls.push_back("file " + resourceId + " " + name + " " + type);
    }
    // The text line holds the index alone, so the pictures handed over are kept beside it in
    // `shown`; a second call replaces those of the first.
    void showImage(const std::vector<Attachment>& pictures, int index) override {
        shown = pictures;
        calls.push_back("show " + std::to_string(index));
    }
    // An absent resource id is written as "-", which keeps it apart from an id that is present but
    // empty.
    void playRecord(const std::optional<std::string>& resourceId, int row) override {
        calls.push_back("play " + resourceId.value_or("-") + " " + std::to_string(row));
    }
    void deleteGonggao(int row) override { calls.push_back("delete " + std::to_string(row)); }

    std::vector<std::string> calls;
    std::vector<Attachment> shown;
};

// Ids count up from `first` and are sent as strings: pictures(2) gives "890201" and "890202". A
// test passes its own `first` when it needs thumbnails apart from the default ones.
Json pictures(int count, int first = 890201) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"type", "image"}, {"id", std::to_string(first + i)}});
    return list;
}

// Two cards made here differ in attachments and content alone, so a difference between their
// heights can come from nothing else in the row.
Json announcement(const Json& attachments, const std::string& content = "内容") {
    return {{"id", 7}, {"rescourseId", 70}, {"title", "标题"}, {"name", "王老师"}, {"dateline", 1765000000},
            {"content", content}, {"attachmentList", attachments}};
}

class GongGaoCellTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher");
        // The expected frames are computed from the real screen width, so it is read once the base
        // fixture is up; the 320 of the declaration is just a starting value.
        W = platform::Screen::mainScreen().bounds().width();
    }
    // The row index is fixed at 3, which is why the expected calls end in 3. The cards of one test
    // share one recorder, so their calls gather in a single vector in the order made.
    std::shared_ptr<MVTGongGaoTableViewCell> make(const Json& row, const std::string& type = "0") {
        return MVTGongGaoTableViewCell::initCellWithDic(GroupNotice::fromJson(row), 3, type, recorder);
    }
    // Picture views are told from other image views on the card by their non-empty accessibility
    // value. They come back in subview order, which the tests use as the order of the pictures.
    static std::vector<std::shared_ptr<platform::ImageView>> grid(MVTGongGaoTableViewCell& cell) {
        std::vector<std::shared_ptr<platform::ImageView>> found;
        for (auto& view : cell.card()->subviews())
            if (auto image = std::dynamic_pointer_cast<platform::ImageView>(view); image && !image->accessibilityValue().empty())
                found.push_back(image);
        return found;
    }
    // rfind with position 0 can match at the start of the path alone, so this is a prefix test;
    // requests for other resources are not counted.
    std::vector<sample_service::RecordedRequest> thumbnailRequests() {
        std::vector<sample_service::RecordedRequest> found;
        for (const auto& request : service().requests())
            if (request.path.rfind("/resource/view/img_thumb/", 0) == 0) found.push_back(request);
        return found;
    }

    // Sets the access and modification times alike, in whole seconds, as the casts cut off a
    // fraction. It has to run after the file is written, since writing sets a new modification
    // time.
    static void setModified(const std::string& path, double seconds) {
        utimbuf times{time_t(seconds), time_t(seconds)};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }

    double W = 320;
    std::shared_ptr<RecordingGongGaoList> recorder = std::make_shared<RecordingGongGaoList>();
};

TEST_F(GongGaoCellTest, PicturesAreLaidOutInColumnsByTheirCount) {
    struct Case {
        int count;
        int columns;
        int shown;
        int rows;
    };
    // The fields are pictures sent, columns, views shown and rows. Four pictures make two rows of
    // two instead of three and one, five take three columns, and ten are cut to nine.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{2, 2, 2, 1}, Case{3, 3, 3, 1}, Case{4, 2, 4, 2}, Case{5, 3, 5, 2},
                          Case{10, 3, 9, 3}}) {
        SCOPED_TRACE(c.count);
        // The grid is W - 40 wide, less 3 points between columns: 43 is 40 plus one gap, 46 is 40
        // plus two. At W = 320 the sides are 280, 138.5 and about 91.33.
        const double side = c.columns == 1 ? W - 40 : c.columns == 2 ? (W - 43) / 2 : (W - 46) / 3;
        // The card without attachments is the baseline: subtracting its height leaves what the
        // grid adds. For five pictures at W = 320 that is 2 * 91.33 + 3 + 5, about 190.67.
        auto bare = make(announcement(Json::array()));
        auto cell = make(announcement(pictures(c.count)));
        const auto views = grid(*cell);
        // The loop below indexes `views` up to c.shown, so a wrong count has to end the test here.
        ASSERT_EQ(int(views.size()), c.shown);
        // Taken from the first view, so the loop checks the spacing of the rows and leaves open
        // where on the card the grid starts.
        const double top = views[0]->frame().y();
        for (int i = 0; i < c.shown; ++i) {
            const auto frame = views[std::size_t(i)]->frame();
            // Remainder and quotient of the index give column and row. With five pictures at W =
            // 320, index 4 is column 1 of row 1: x is 10 + 94.33 and y is top + 94.33.
            EXPECT_DOUBLE_EQ(frame.x(), 10 + (side + 3) * (i % c.columns));
            EXPECT_DOUBLE_EQ(frame.y(), top + (side + 3) * (i / c.columns));
            EXPECT_DOUBLE_EQ(frame.width(), side);
            EXPECT_EQ(views[std::size_t(i)]->tag(), i);
        }
        // The grid adds its rows and a 5-point gap to the row's height.
        EXPECT_DOUBLE_EQ(cell->frame().height() - bare->frame().height(), c.rows * side + 3 * (c.rows - 1) + 5);
        EXPECT_DOUBLE_EQ(cell->frame().height(), cell->card()->frame().height() + 10);
    }
}

TEST_F(GongGaoCellTest, ATappedPictureHandsEveryPictureToTheList) {
    auto cell = make(announcement(pictures(10)));
    // Index 8 is the ninth and last picture with a view of its own. The tenth has none and must
    // still be in the list handed over, hence the size of 10 below.
    cell->tapImage(8);
    ASSERT_EQ(recorder->calls, std::vector<std::string>{"show 8"});
    EXPECT_EQ(recorder->shown.size(), 10u);
}

TEST_F(GongGaoCellTest, AFreshThumbnailIsUsedAndAStaleOneFetchedAndReplaced) {
    const std::string fresh = MVTGongGaoTableViewCell::thumbnailFile("890201");
    const std::string stale = MVTGongGaoTableViewCell::thumbnailFile("890202");
    // The bytes must be a real PNG that can be decoded, and known ones, so that the test can tell
    // later whether the file was replaced.
    const auto picture = platform::Image::imageWithColor(platform::Color::rgb255(200, 0, 0), {8, 8})->pngData();
    ASSERT_TRUE(platform::writeFileAtomically(fresh, picture));
    ASSERT_TRUE(platform::writeFileAtomically(stale, picture));
    // One file written a day ago, the other eight days ago (by the app's clock).
    setModified(fresh, platform::now() - 86400);
    // Eight days are 691200 seconds, past the 604800 of the seven-day limit; the other file, one
    // day old, lies well inside it.
    setModified(stale, platform::now() - 8 * 86400);
    service().clearRequests();
    auto cell = make(announcement(pictures(2)));
    ASSERT_TRUE(waitFor([&] { return thumbnailRequests().size() == 1; }));
    // The number of requests alone would not tell which file was taken for stale; the path does.
    EXPECT_EQ(thumbnailRequests()[0].path, "/resource/view/img_thumb/890202");
    EXPECT_EQ(thumbnailRequests()[0].queryValue("size"), "m");
    // The file is rewritten some time after the request is seen, so its content is polled. A read
    // that yields nothing counts as not yet.
    ASSERT_TRUE(waitFor([&] {
        auto bytes = platform::readFile(stale);
        return bytes && *bytes != picture;
    }));
    const auto views = grid(*cell);
    ASSERT_TRUE(waitFor([&] { return views[0]->image() && views[1]->image(); }));
}

TEST_F(GongGaoCellTest, AThumbnailIsDecodedOnceForEveryCardAndAnewWhenItsFileIsRewritten) {
    const std::string file = MVTGongGaoTableViewCell::thumbnailFile("890211");
    const auto red = platform::Image::imageWithColor(platform::Color::rgb255(200, 0, 0), {8, 8})->pngData();
    ASSERT_TRUE(platform::writeFileAtomically(file, red));
    // One hour old, so the file is fresh and the picture comes from the disk without a request.
    setModified(file, platform::now() - 3600);
    // Measured and shown: two cards ask before the first decoding is done; both get it.
    auto measured = make(announcement(pictures(1, 890211)));
    auto shown = make(announcement(pictures(1, 890211)));
    ASSERT_TRUE(waitFor([&] { return grid(*measured)[0]->image() && grid(*shown)[0]->image(); }));
    // Held until the end of the test and compared by identity: the same image object in another
    // card means that it was shared and not decoded again.
    const auto decoded = grid(*measured)[0]->image();
    EXPECT_EQ(grid(*shown)[0]->image(), decoded);
    // A card made later has the picture at once.
    EXPECT_EQ(grid(*make(announcement(pictures(1, 890211))))[0]->image(), decoded);

    const auto blue = platform::Image::imageWithColor(platform::Color::rgb255(0, 0, 200), {8, 8})->pngData();
    ASSERT_TRUE(platform::writeFileAtomically(file, blue));
    // Still fresh, but with another modification time than before, 60 seconds old instead of 3600,
    // so the card has a changed file to notice without a reason to fetch.
    setModified(file, platform::now() - 60);
    auto rebuilt = make(announcement(pictures(1, 890211)));
    // Waiting for an image other than `decoded` keeps the old picture, should it show meanwhile,
    // from ending the wait.
    ASSERT_TRUE(waitFor([&] { return grid(*rebuilt)[0]->image() && grid(*rebuilt)[0]->image() != decoded; }));
    EXPECT_TRUE(thumbnailRequests().empty());
}

TEST_F(GongGaoCellTest, AThumbnailNotYetKeptIsFetchedOnceForEveryCardThatAsksMeanwhile) {
    service().clearRequests();
    // Measured, shown and rebuilt before the picture comes: one fetch serves all three.
    auto measured = make(announcement(pictures(1, 890212)));
    auto shown = make(announcement(pictures(1, 890212)));
    auto rebuilt = make(announcement(pictures(1, 890212)));
    ASSERT_TRUE(waitFor([&] { return grid(*shown)[0]->image() && grid(*rebuilt)[0]->image(); }));
    // Three cards asked for the same id and the service saw one request, so the later two joined
    // the fetch under way.
    EXPECT_EQ(thumbnailRequests().size(), 1u);
    EXPECT_TRUE(platform::fileExists(MVTGongGaoTableViewCell::thumbnailFile("890212")));
    // Kept as fetched: a later card has it at once, without a request or a decode.
    EXPECT_EQ(grid(*make(announcement(pictures(1, 890212))))[0]->image(), grid(*shown)[0]->image());
    // Counted again after the later card, since a request of its own would raise the number to
    // two.
    EXPECT_EQ(thumbnailRequests().size(), 1u);
}

TEST_F(GongGaoCellTest, AThumbnailThatIsNoPictureWritesNoFile) {
    service().setReply("GET", "resource/view/img_thumb/890299", sample_service::Reply::text("没有找到资源", "text/plain"));
    auto cell = make(announcement(pictures(1, 890299)));
    ASSERT_TRUE(waitFor([&] { return thumbnailRequests().size() == 1; }));
    // That no file appears cannot be waited for, so the reply gets a turn to be handled before the
    // checks.
    driver->pump();
    EXPECT_FALSE(platform::fileExists(MVTGongGaoTableViewCell::thumbnailFile("890299")));
    EXPECT_FALSE(grid(*cell)[0]->image());
}

TEST_F(GongGaoCellTest, LineBreaksOfTheBodyBecomeListItems) {
    // One break gives two list items. The item before the break ends in a white dot, the last one
    // has none.
    EXPECT_EQ(MVTGongGaoTableViewCell::bodyMarkup("一</br>二"),
              "<li>一<span style=\"color:white;\">.</span></li><li>二</li>");
    // A text without a break stays as it is and gets no list item.
    EXPECT_EQ(MVTGongGaoTableViewCell::bodyMarkup("没有换行"), "没有换行");
    // Both bodies hold the same two characters, so the break alone accounts for the extra height.
    auto two = make(announcement(Json::array(), "一</br>二"));
    auto one = make(announcement(Json::array(), "一二"));
    EXPECT_GT(two->frame().height(), one->frame().height());
}

TEST_F(GongGaoCellTest, OnlyTheFirstVoiceShowsAndANullLengthShowsNoLabel) {
    // The first voice has a null length and the second a length of 1, so a label on the button
    // would mean a length had been shown for a null or taken from the wrong voice.
    const Json voices = {{{"type", "audio"}, {"resModuleId", "880002"}, {"duration", nullptr}},
                         {{"type", "audio"}, {"resModuleId", "880001"}, {"duration", 1}}};
    auto cell = make(announcement(voices));
    ASSERT_TRUE(cell->recordBtn());
    EXPECT_EQ(cell->recordUrl(), "880002");
    int voiceButtons = 0;
    for (auto& view : cell->card()->subviews())
        if (view->tag() == MVTGongGaoTableViewCell::kRecordButtonTag) ++voiceButtons;
    EXPECT_EQ(voiceButtons, 1);
    for (auto& view : cell->recordBtn()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<platform::Label>(view));
    // The voice button lies inside the card.
    EXPECT_LE(cell->recordBtn()->frame().maxY(), cell->card()->frame().height());
    // Not on the device yet: the list downloads it.
    cell->selfplayrecord(*cell->recordBtn());
    // The row is the 3 given by make(). With the file absent the card asks for the download and
    // records no "play" call.
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"download 880002 3"});
}

TEST_F(GongGaoCellTest, FileButtonsHandTheLowerCaseTypeAndKeepTheLabelAsSent) {
    auto cell = make(announcement({{{"type", "PDF"}, {"resModuleId", "880009"}, {"name", "计划"}},
                                   {{"type", "docx"}, {"resModuleId", "880005"}, {"name", "信"}}}));
    std::vector<std::shared_ptr<platform::Button>> files;
    // A non-empty accessibility hint marks the file buttons among the buttons of the card; they
    // are gathered in the order of the subviews.
    for (auto& view : cell->card()->subviews())
        if (auto button = std::dynamic_pointer_cast<platform::Button>(view); button && !button->accessibilityHint().empty())
            files.push_back(button);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_DOUBLE_EQ(files[1]->frame().y() - files[0]->frame().y(), 45);
    auto first = std::dynamic_pointer_cast<platform::Label>(files[0]->viewWithTag(MVTGongGaoTableViewCell::kFileLabelTag));
    ASSERT_TRUE(first);
    // The label joins name and type with a dot and keeps the capitals of "PDF"; the call checked
    // below carries "pdf" for the same button.
    EXPECT_EQ(first->text(), "计划.PDF");
    cell->toDownLoadAttachWith(*files[0]);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"file 880009 计划 pdf"});
}

TEST_F(GongGaoCellTest, TheDeleteButtonFollowsTheMemberType) {
    EXPECT_FALSE(make(announcement(Json::array()), "0")->deleteBtn());
    for (const char* type : {"1", "2", "-1"}) {
        auto cell = make(announcement(Json::array()), type);
        ASSERT_TRUE(cell->deleteBtn()) << type;
        // The button is 40 wide and ends 30 points before the right edge: at W = 320 it runs from
        // 250 to 290. Its y is compared with itself, so the vertical place is left open.
        EXPECT_EQ(cell->deleteBtn()->frame(), platform::Rect(W - 70, cell->deleteBtn()->frame().y(), 40, 20));
        cell->deleteGonggao();
    }
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"delete 3", "delete 3", "delete 3"}));
}

}  // namespace
