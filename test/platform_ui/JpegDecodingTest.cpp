// JPEG pictures: decoded opaque with their colours, turned upright by the orientation a
// camera writes into them, and refused when cut before their pixels, broken or impossibly
// large. Photos as other programs and phones write them (ffmpeg, libjpeg, libheif at test time) decode in
// every format the photo library offers, and a very large one is scaled down while it
// decodes, within bounded memory.
#include "platform/PhotoLibrary.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/JpegDecoder.h"
#include "support/AppTest.h"
#include "support/FfmpegClips.h"
#include "support/PhotoWriters.h"

#include <cstdlib>

using namespace platform;

namespace {

class JpegDecodingTest : public testing_support::AppTest {};

// 64 x 32: red top-left, green top-right, blue bottom-left and white bottom-right quarters,
// large enough to come through compression as their colours.
std::string quartersJpeg() {
    auto ctx = makeImageContext({64, 32});
    ctx->fillRect({0, 0, 32, 16}, Color::rgba(1, 0, 0, 1));
    ctx->fillRect({32, 0, 32, 16}, Color::rgba(0, 1, 0, 1));
    ctx->fillRect({0, 16, 32, 16}, Color::rgba(0, 0, 1, 1));
    ctx->fillRect({32, 16, 32, 16}, Color::rgba(1, 1, 1, 1));
    return ctx->image()->jpegData(0.95);
}

// An EXIF segment holding one orientation entry, in Motorola or Intel byte order.
std::string exifSegment(int orientation, bool intel) {
    auto word = [intel](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (intel ? i : bytes - 1 - i);
            out.push_back(char((v >> shift) & 0xff));
        }
        return out;
    };
    std::string tiff = intel ? std::string("II") : std::string("MM");
    tiff += word(42, 2) + word(8, 4) + word(1, 2);
    tiff += word(0x0112, 2) + word(3, 2) + word(1, 4) + word(uint32_t(orientation), 2) + word(0, 2);
    tiff += word(0, 4);
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const size_t length = payload.size() + 2;
    return std::string("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
}

std::string withExif(const std::string& jpeg, int orientation, bool intel = false) {
    return jpeg.substr(0, 2) + exifSegment(orientation, intel) + jpeg.substr(2);
}

// The quarters read clockwise from the top-left: "rgwb" is the picture as stored.
std::string quartersOf(const Image& image) {
    return testing_support::quartersIn(image.pixelWidth(), image.pixelHeight(),
                                       [&](int x, int y) { return image.pixelAt(x, y); });
}

TEST_F(JpegDecodingTest, ColoursComeOutOpaqueAtTheirPlaces) {
    const auto bytes = quartersJpeg();
    auto image = Image::imageWithData(bytes, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 64);
    EXPECT_EQ(image->pixelHeight(), 32);
    EXPECT_EQ(image->size(), (Size{32, 16}));
    EXPECT_EQ(quartersOf(*image), "rgwb");
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(image->pixelAt(x, y) >> 24, 0xffu);
    EXPECT_TRUE(Image::isPicture(bytes));

    // A grey picture comes out grey, in all three colours.
    auto ctx = makeImageContext({16, 16});
    ctx->fillRect({0, 0, 16, 16}, Color::white(0.5));
    auto grey = Image::imageWithData(ctx->image()->jpegData(0.9));
    ASSERT_TRUE(grey);
    const uint32_t px = grey->pixelAt(8, 8);
    EXPECT_NEAR(int((px >> 16) & 0xff), 128, 3);
    EXPECT_NEAR(int(px & 0xff), 128, 3);
}

TEST_F(JpegDecodingTest, TheCamerasOrientationIsMadeUpright) {
    // Where the stored quarters go for each EXIF orientation, read clockwise from the
    // top-left; the quarter turns (5-8) swap width and height.
    struct Case {
        int exif;
        const char* quarters;
        bool swapped;
    };
    const Case cases[] = {
        {1, "rgwb", false}, {2, "grbw", false}, {3, "wbrg", false}, {4, "bwgr", false},
        {5, "rbwg", true},  {6, "brgw", true},  {7, "wgrb", true},  {8, "gwbr", true},
    };
    const auto plain = quartersJpeg();
    for (const auto& c : cases) {
        for (bool intel : {false, true}) {
            SCOPED_TRACE(std::to_string(c.exif) + (intel ? " intel" : " motorola"));
            auto image = Image::imageWithData(withExif(plain, c.exif, intel), 2);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pixelWidth(), c.swapped ? 32 : 64);
            EXPECT_EQ(image->scale(), 2);
            EXPECT_EQ(image->orientation(), ImageOrientation::Up);
            EXPECT_EQ(quartersOf(*image), c.quarters);
        }
    }
}

TEST_F(JpegDecodingTest, APictureShownSmallDecodesWithFewerPixelsAndKeepsItsSize) {
    // 512 x 256 quarters at scale 2 (256 x 128 points), asked to keep a shorter side of at
    // least so many pixels: the fewest of the whole, a half, a quarter or an eighth.
    auto ctx = makeImageContext({512, 256});
    ctx->fillRect({0, 0, 256, 128}, Color::rgba(1, 0, 0, 1));
    ctx->fillRect({256, 0, 256, 128}, Color::rgba(0, 1, 0, 1));
    ctx->fillRect({0, 128, 256, 128}, Color::rgba(0, 0, 1, 1));
    ctx->fillRect({256, 128, 256, 128}, Color::rgba(1, 1, 1, 1));
    const auto bytes = ctx->image()->jpegData(0.95);
    struct Case {
        int shorterSideAtLeast;
        int width, height;
    };
    const Case cases[] = {{0, 512, 256},  {1, 64, 32},   {32, 64, 32},   {33, 128, 64},
                          {64, 128, 64},  {100, 256, 128}, {129, 512, 256}, {5000, 512, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shorterSideAtLeast);
        auto image = Image::imageWithData(bytes, 2, c.shorterSideAtLeast);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_NEAR(image->size().width, 256, 1e-9);
        EXPECT_NEAR(image->size().height, 128, 1e-9);
        EXPECT_EQ(quartersOf(*image), "rgwb");
    }
    // A turned photo is made upright from the smaller decoding, its size in points kept.
    auto turned = Image::imageWithData(withExif(bytes, 6), 2, 64);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 64);
    EXPECT_EQ(turned->pixelHeight(), 128);
    EXPECT_NEAR(turned->size().width, 128, 1e-9);
    EXPECT_EQ(quartersOf(*turned), "brgw");
    // Other formats decode whole.
    auto png = Image::imageWithData(ctx->image()->pngData(), 2, 64);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 512);
}

TEST_F(JpegDecodingTest, OrientationReadingSurvivesBrokenSegments) {
    const std::string good = exifSegment(6, false).substr(4);
    const auto read = [](const std::string& s) {
        return exifOrientationIn(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    EXPECT_EQ(read(good), 6);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string farDirectory = good;
    farDirectory[6 + 7] = char(0x7f);  // the directory's offset points far past the end
    std::string manyEntries = good;
    manyEntries[6 + 8] = char(0xff);   // 65,000 entries in a segment of one,
    manyEntries[6 + 10 + 1] = 0x13;    // the one being another tag
    std::string badValue = exifSegment(9, false).substr(4);
    std::string notShort = good;
    notShort[6 + 8 + 2 + 3] = 4;  // a LONG where a SHORT belongs
    const Case cases[] = {
        {"empty", ""},
        {"no exif mark", "JFIF" + good.substr(4)},
        {"cut in the header", good.substr(0, 9)},
        {"cut in the entry", good.substr(0, good.size() - 10)},
        {"unknown byte order", "Exif\0\0XX" + good.substr(8)},
        {"far directory", farDirectory},
        {"many entries", manyEntries},
        {"value 9", badValue},
        {"not a short", notShort},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.bytes), 1) << c.what;
}

TEST_F(JpegDecodingTest, BrokenCutOffAndHugePicturesAreRefused) {
    const auto bytes = quartersJpeg();
    // The header's frame size: the two words after the SOF0 marker's length and precision.
    const size_t frame = bytes.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    std::string huge = bytes;
    huge[frame + 5] = huge[frame + 6] = huge[frame + 7] = huge[frame + 8] = char(0xf0);  // 61,680 squared
    std::string scrambled = bytes;
    for (size_t i = frame; i < scrambled.size(); i += 3) scrambled[i] = char(0xff);
    const std::string cases[] = {
        bytes.substr(0, bytes.size() / 2),  // a download cut in its tables, before any pixel
        bytes.substr(0, frame + 4),         // cut inside the header
        huge,
        scrambled,
        std::string("\xff\xd8\xff", 3),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Image::imageWithData(cases[i]), nullptr);
        EXPECT_FALSE(Image::isPicture(cases[i]));
    }
}

// The quarters drawn by ffmpeg's lavfi sources.
const char* const kQuartersGraph =
    "color=c=red:s=64x32,format=rgba,drawbox=x=32:y=0:w=32:h=16:color=lime:t=fill,"
    "drawbox=x=0:y=16:w=32:h=16:color=blue:t=fill,drawbox=x=32:y=16:w=32:h=16:color=white:t=fill";

TEST_F(JpegDecodingTest, PhotosAsOtherProgramsAndPhonesWriteThemDecodeUpright) {
    const auto folder = home_ / "library";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> write;
        const char* quarters;  // read clockwise from the top-left, upright
    };
    using testing_support::JpegSpec;
    auto jpeg = [](JpegSpec spec) {
        return [spec](const std::filesystem::path& path) {
            return testing_support::writeJpeg(path, spec, testing_support::quarters(spec.width, spec.height));
        };
    };
    // The quarters, more filters after them, then the output's options.
    auto ffmpeg = [](const std::string& filters, const std::string& options) {
        return [filters, options](const std::filesystem::path& path) {
            return testing_support::ffmpegClip(path, "-f lavfi -i \"" + std::string(kQuartersGraph) + filters + "\" " + options);
        };
    };
    auto heic = [](int orientation) {
        return [orientation](const std::filesystem::path& path) {
            return testing_support::writeHeic(path, 64, 32, testing_support::quarters(64, 32), orientation);
        };
    };
    const std::string whiteClear = ",colorkey=color=white:similarity=0.05";
    const Case cases[] = {
        {"ffmpeg.jpg", ffmpeg("", "-frames:v 1 -c:v mjpeg -q:v 2"), "rgwb"},
        {"progressive.jpg", jpeg({64, 32, JpegSpec::Colour::Rgb, true}), "rgwb"},
        {"scan-per-component.jpg", jpeg({.width = 64, .height = 32, .scanPerComponent = true}), "rgwb"},
        {"scan-per-component-cmyk.jpg",
         jpeg({.width = 64, .height = 32, .colour = JpegSpec::Colour::Cmyk, .scanPerComponent = true}), "rgwb"},
        {"adobe-cmyk.jpg", jpeg({64, 32, JpegSpec::Colour::Cmyk}), "rgwb"},
        {"progressive-cmyk.jpg", jpeg({64, 32, JpegSpec::Colour::Cmyk, true}), "rgwb"},
        {"portrait-phone.jpg", jpeg({64, 32, JpegSpec::Colour::Rgb, false, 6}), "rgwb"},
        {"progressive-portrait.jpg", jpeg({64, 32, JpegSpec::Colour::Rgb, true, 8}), "rgwb"},
        {"mirrored-cmyk.jpg", jpeg({64, 32, JpegSpec::Colour::Cmyk, false, 5}), "rgwb"},
        {"sixteen-bit.png", ffmpeg("", "-frames:v 1 -pix_fmt rgb48be"), "rgwb"},
        {"transparent.png", ffmpeg(whiteClear, "-frames:v 1 -pix_fmt rgba"), "rgtb"},
        {"sixteen-bit-transparent.png", ffmpeg(whiteClear, "-frames:v 1 -pix_fmt rgba64be"), "rgtb"},
        // Two pictures: the first is the quarters, the second all black.
        {"animated.gif", ffmpeg(",drawbox=x=0:y=0:w=64:h=32:color=black:t=fill:enable='eq(n,1)'", "-frames:v 2"),
         "rgwb"},
        {"photo.webp", ffmpeg("", "-frames:v 1 -c:v libwebp -quality 95"), "rgwb"},
        {"transparent.webp", ffmpeg(whiteClear, "-frames:v 1 -c:v libwebp -lossless 1"), "rgtb"},
        // An animation shows its first picture, as the GIF does.
        {"animated.webp",
         ffmpeg(",drawbox=x=0:y=0:w=64:h=32:color=black:t=fill:enable='eq(n,1)'",
                "-frames:v 2 -c:v libwebp_anim -lossless 1 -loop 0"),
         "rgwb"},
        {"animated-lossy.webp",
         ffmpeg(",drawbox=x=0:y=0:w=64:h=32:color=black:t=fill:enable='eq(n,1)'",
                "-frames:v 2 -c:v libwebp_anim -quality 95 -loop 0"),
         "rgwb"},
        {"phone.heic", heic(1), "rgwb"},
        {"portrait-phone.heic", heic(6), "rgwb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / c.name;
        ASSERT_TRUE(c.write(path));
        auto image = Image::imageWithContentsOfFile(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->orientation(), ImageOrientation::Up);
        EXPECT_EQ(image->pixelWidth(), 64);
        EXPECT_EQ(image->pixelHeight(), 32);
        EXPECT_EQ(quartersOf(*image), c.quarters);
    }
    // The library offers every one of them.
    EXPECT_EQ(PhotoLibrary::assetsInFolder(folder).size(), std::size(cases));
}

TEST_F(JpegDecodingTest, HugePhotoIsScaledDownWhileItDecodesWithinBoundedMemory) {
    const auto path = home_ / "huge.jpg";
    testing_support::JpegSpec spec;
    spec.width = 12000;
    spec.height = 9000;
    spec.quality = 75;
    ASSERT_TRUE(testing_support::writeJpeg(path, spec, testing_support::quarters(12000, 9000)));
    ImageRef image;
    const long long peak = testing_support::peakMemoryDuring([&] { image = Image::imageWithContentsOfFile(path); });
    ASSERT_TRUE(image);
    // Three eighths of each side: the largest scale of libjpeg's within kMaxDecodedPixels.
    EXPECT_EQ(image->pixelWidth(), 4500);
    EXPECT_EQ(image->pixelHeight(), 3375);
    EXPECT_LE(long(image->pixelWidth()) * image->pixelHeight(), kMaxDecodedPixels);
    EXPECT_EQ(quartersOf(*image), "rgwb");
    // The picture itself (61 MB) and little more; the whole would take 432 MB.
    if (peak >= 0) {
        EXPECT_LT(peak, 120LL * 1024 * 1024);
    }
    std::printf("12000 x 9000 JPEG decoded at %d x %d, peak memory %.0f MB over before\n", image->pixelWidth(),
                image->pixelHeight(), double(peak) / (1024 * 1024));
}

}  // namespace
