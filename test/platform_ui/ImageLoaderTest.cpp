// Pictures from http(s) addresses into image views: placeholder first, one fetch per
// address, the memory cache, and what is never fetched or shown.
#include "support/ServiceFixture.h"

#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"

using namespace platform;
using sample_service::Reply;

namespace {

// Gives each test an empty picture cache, a placeholder and an encoded picture to serve. The two
// differ in size, 4 x 4 against 8 x 6, so a view's image tells which of them it shows.
class ImageLoaderTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ImageLoader::clearCache();
        placeholder = Image::imageWithColor(Color::gray(), {4, 4});
        picture = Image::imageWithColor(Color::red(), {8, 6})->pngData();
    }
    void TearDown() override {
        // Cleared here as well, so that no picture of this service is left for tests of other
        // fixtures.
        ImageLoader::clearCache();
        ServiceTest::TearDown();
    }
    // Counts by path alone, whatever the method, over all the requests the service has on record.
    std::size_t requestsTo(const std::string& path) {
        std::size_t count = 0;
        for (const auto& r : service().requests())
            if (r.path == path) ++count;
        return count;
    }
    // Width 8 belongs to the served picture only: the placeholder is 4 wide and the blue picture
    // of the last test 3. A view without an image gives false.
    static bool showsPicture(const ImageView& view) { return view.image() && view.image()->size().width == 8; }

    ImageRef placeholder;
    std::string picture;
};

TEST_F(ImageLoaderTest, TwoViewsOfOneAddressShareOneFetchAndALaterViewIsServedFromTheCache) {
    Reply slow = Reply::text(picture, "image/png");
    // The reply is held back until release(), so the second view asks while the first fetch is
    // still under way. The copy given to setReply shares this Hold, which is why releasing it
    // through the local variable works.
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/pictures/a.png", slow);
    auto first = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
    auto second = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
    ImageLoader::setImageWithURL(first, baseUrl() + "pictures/a.png", placeholder);
    // The placeholder is there as soon as the call returns, before any answer can come.
    EXPECT_EQ(first->image(), placeholder);
    ImageLoader::setImageWithURL(second, baseUrl() + "pictures/a.png", placeholder);
    slow.hold->release();
    ASSERT_TRUE(pumpUntil([&] { return showsPicture(*first) && showsPicture(*second); }));
    EXPECT_EQ(requestsTo("/pictures/a.png"), 1u);

    auto third = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
    ImageLoader::setImageWithURL(third, baseUrl() + "pictures/a.png", placeholder);
    // Checked without pumping in between: a cached picture must be set within the call itself.
    EXPECT_TRUE(showsPicture(*third));
    EXPECT_EQ(requestsTo("/pictures/a.png"), 1u);
}

TEST_F(ImageLoaderTest, WhatIsNoPictureOrNoWebAddressLeavesThePlaceholder) {
    // Three ways to fail: a good status with a body that is no picture, a 404, and a body one byte
    // over the bound.
    service().setReply("GET", "/pictures/page.html", Reply::text("<html></html>", "text/html"));
    service().setReply("GET", "/pictures/gone.png", Reply::text("", "text/plain", 404));
    service().setReply("GET", "/pictures/huge.png", Reply::text(std::string(ImageLoader::kMaxPictureBytes + 1, 'x'), "image/png"));
    const std::vector<std::string> addresses = {baseUrl() + "pictures/page.html", baseUrl() + "pictures/gone.png",
                                                baseUrl() + "pictures/huge.png"};
    std::vector<std::shared_ptr<ImageView>> views;
    for (const auto& address : addresses) {
        views.push_back(std::make_shared<ImageView>(Rect(0, 0, 80, 80)));
        ImageLoader::setImageWithURL(views.back(), address, placeholder);
    }
    // This only shows that the requests arrived, not that their answers were dealt with; the next
    // wait covers that for the first address.
    ASSERT_TRUE(pumpUntil([&] {
        return requestsTo("/pictures/page.html") && requestsTo("/pictures/gone.png") && requestsTo("/pictures/huge.png");
    }));
    // The next fetch of the first address is asked again: nothing bad was cached.
    ASSERT_TRUE(pumpUntil([&] {
        // Asked anew on each turn of the wait. While the first fetch is under way a new view
        // merely joins it, so a second request can appear only once that fetch has ended and left
        // nothing in the cache.
        auto again = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
        ImageLoader::setImageWithURL(again, addresses[0], placeholder);
        return requestsTo("/pictures/page.html") >= 2;
    }));
    for (const auto& view : views) EXPECT_EQ(view->image(), placeholder);
    for (const auto& address : addresses) EXPECT_FALSE(ImageLoader::cachedImage(address));

    // Other schemes, a bare path, an empty string and a scheme without a host: each must leave the
    // placeholder in place.
    for (const std::string address : {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "/pictures/a.png", "", "http:"}) {
        auto view = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
        ImageLoader::setImageWithURL(view, address, placeholder);
        EXPECT_EQ(view->image(), placeholder) << address;
    }
    // A picture asked for after them arrives; none of them reached the service.
    service().setReply("GET", "/pictures/last.png", Reply::text(picture, "image/png"));
    auto last = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
    ImageLoader::setImageWithURL(last, baseUrl() + "pictures/last.png", placeholder);
    // Serves as a marker in time: once this later picture is here, a request sent for one of the
    // refused addresses should have been recorded too.
    ASSERT_TRUE(pumpUntil([&] { return showsPicture(*last); }));
    // The paths are those the refused addresses would have asked for: the bare path, the ftp one
    // and the file one.
    EXPECT_EQ(requestsTo("/pictures/a.png") + requestsTo("/a.png") + requestsTo("/etc/passwd"), 0u);
}

TEST_F(ImageLoaderTest, AViewAskedForAnotherAddressMeanwhileKeepsTheLaterPicture) {
    // Blue and 3 x 3, so showsPicture() turns false if the late answer replaces the newer picture.
    Reply slow = Reply::text(Image::imageWithColor(Color::blue(), {3, 3})->pngData(), "image/png");
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/pictures/old.png", slow);
    service().setReply("GET", "/pictures/new.png", Reply::text(picture, "image/png"));
    auto view = std::make_shared<ImageView>(Rect(0, 0, 80, 80));
    ImageLoader::setImageWithURL(view, baseUrl() + "pictures/old.png", placeholder);
    ImageLoader::setImageWithURL(view, baseUrl() + "pictures/new.png", placeholder);
    // The earlier address answers after the later one.
    ASSERT_TRUE(pumpUntil([&] { return showsPicture(*view); }));
    slow.hold->release();
    // The old picture reaching the cache proves that its answer was handled. Without this wait the
    // last check could pass merely because the answer was still on its way. It also shows that a
    // picture its view no longer wants is kept.
    ASSERT_TRUE(pumpUntil([&] { return ImageLoader::cachedImage(baseUrl() + "pictures/old.png") != nullptr; }));
    EXPECT_TRUE(showsPicture(*view));
}

}  // namespace
