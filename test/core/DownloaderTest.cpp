#include "core/FileDownload.h"
#include "core/MVTDownLoadView.h"
#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "support/ServiceFixture.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// A one-connection HTTP server that writes a reply in steps and can hold between them
// until the test releases it: for replies in chunks and replies without a length, which
// the sample service does not make.
class RawServer {
public:
    struct Step {
        std::string bytes;
        bool holdAfter = false;
    };

    explicit RawServer(std::vector<Step> steps) : steps_(std::move(steps)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
        ::close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/resource/1/download"; }
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }
    std::string requestText() {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void serve() {
        int client = -1;
        while (client < 0) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) client = ::accept(listener_, nullptr, nullptr);
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (client < 0) return;
        std::string text;
        char buffer[4096];
        while (text.find("\r\n\r\n") == std::string::npos && text.size() < 65536) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        {
            std::lock_guard lock(mutex_);
            request_ = text;
        }
        int holds = 0;
        for (auto& step : steps_) {
            ::send(client, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
            if (step.holdAfter) {
                ++holds;
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || released_ >= holds; });
                if (stopping_) break;
            }
        }
        ::close(client);
    }

    std::vector<Step> steps_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int released_ = 0;
    std::string request_;
};

// What one download reported.
struct Reports {
    std::vector<std::pair<long long, long long>> progress;
    std::vector<download::Result> results;
};

class DownloaderTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        download::setStorageFaultTeller([this](download::Outcome fault) { told_.push_back(fault); });
    }
    void TearDown() override {
        download::setStorageFaultTeller(nullptr);
        platform::setStorageFault(home_, 0);
        ServiceTest::TearDown();
    }

    std::shared_ptr<download::FileDownload> start(const std::string& url, const fs::path& target,
                                                  download::Expect expect = download::Expect::file()) {
        return download::FileDownload::start(
            url, target, std::move(expect), 60, [this](const download::Result& r) { reports_.results.push_back(r); },
            [this](long long received, long long expected) { reports_.progress.emplace_back(received, expected); });
    }
    // The outcome of one download to `target`, once it reported.
    download::Outcome fetch(const std::string& url, const fs::path& target, download::Expect expect) {
        reports_ = {};
        auto running = start(url, target, std::move(expect));
        if (!pumpUntil([&] { return !reports_.results.empty(); })) return download::Outcome::Cancelled;
        EXPECT_EQ(reports_.results.size(), 1u);
        return reports_.results.front().outcome;
    }
    std::string resourceUrl(const std::string& id) { return baseUrl() + "resource/" + id + "/download?token=ABC"; }
    // The names in a folder (none when it is missing).
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Observes `name` and collects the notification objects.
    void observe(const std::string& name) {
        tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(name, [this](const platform::Notification& n) {
            outcomes_.push_back(n.object.get<std::string>());
            infos_.push_back(n.userInfo);
        }));
    }

    Reports reports_;
    std::vector<download::Outcome> told_;
    std::vector<platform::ObserverToken> tokens_;
    std::vector<std::string> outcomes_;
    std::vector<nlohmann::json> infos_;
};

std::string payload(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
    return s;
}

using download::Expect;
using download::Outcome;

// The same, for a library that keeps empty files.
Expect emptyAllowed(Expect expect) {
    expect.emptyIsFile = true;
    return expect;
}

TEST_F(DownloaderTest, ProgressFollowsTheChunksThenTheFileTakesItsName) {
    std::string body = payload(2000);
    RawServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + body.substr(0, 1000), true},
                      {body.substr(1000), false}});
    const fs::path target = home_ / "Downloads" / "file.bin";
    auto running = start(server.url(), target);
    ASSERT_TRUE(pumpUntil([&] { return !reports_.progress.empty(); }));
    EXPECT_EQ(reports_.progress.front(), std::make_pair(1000LL, 2000LL));
    // Until the reply is whole nothing stands under the file's name: only a hidden
    // temporary file beside it.
    EXPECT_FALSE(fs::exists(target));
    const auto during = namesIn(target.parent_path());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(download::isTemporaryName(during[0])) << during[0];

    server.release();
    ASSERT_TRUE(pumpUntil([&] { return !reports_.results.empty(); }));
    EXPECT_EQ(reports_.results[0].outcome, Outcome::Stored);
    EXPECT_EQ(reports_.results[0].bytes, 2000u);
    EXPECT_EQ(platform::readFile(target).value_or(""), body);
    EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"file.bin"});
    EXPECT_FALSE(running->isRunning());
    EXPECT_TRUE(told_.empty());

    // Only the User-Agent of the downloads, and no service credentials.
    std::string request = server.requestText();
    EXPECT_NE(request.find("User-Agent: Mozilla/5.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Authorization"), std::string::npos);
}

// A reply is judged by facts: its status, the length it announced, the size the list gave,
// the service's exact not-found answer, and the kind of a voice or a picture. A document is
// stored whatever it looks like (a sheet saved as a web page, a text holding HTML, a JSON
// file, a type header that says HTML); what is not the file never takes its name, an
// earlier file stays, and no temporary file is left beside it.
TEST_F(DownloaderTest, AReplyIsJudgedByItsFactsNeverByItsLooks) {
    const std::string sheetPage =
        "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><meta charset=\"gbk\"></head>"
        "<body><table><tr><td>姓名</td><td>成绩</td></tr></table></body></html>";
    const std::string page = "<!DOCTYPE html><html><body>服务器维护中</body></html>";
    const std::string json = R"({"success":false,"message":"没有权限"})";
    const std::string amr = "#!AMR\n" + std::string(32, '\x3c');
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
    auto listed = [](Expect expect, std::uintmax_t size) {
        expect.listedSize = size;
        return expect;
    };
    struct Case {
        const char* what;
        Reply reply;
        Expect expect;
        Outcome outcome;
    } cases[] = {
        // Documents, whatever their bytes look like.
        {"a sheet saved as a web page, served as one", Reply::text(sheetPage, "text/html; charset=gbk"), Expect::file(true),
         Outcome::Stored},
        {"a text file holding HTML", Reply::text(page, "text/plain"), Expect::file(), Outcome::Stored},
        {"a JSON file", Reply::text(json, "application/json"), Expect::file(true), Outcome::Stored},
        {"a web page of the listed size", Reply::text(page, "text/html"), listed(Expect::file(), page.size()),
         Outcome::Stored},
        {"a text that begins with the not-found words", Reply::text("没有找到资源，请联系老师"), Expect::file(),
         Outcome::Stored},
        {"the not-found words and a line end", Reply::text("没有找到资源\n"), Expect::file(), Outcome::Stored},
        // Not the file.
        {"the service's not-found text, status 200", Reply::text("没有找到资源"), Expect::file(true), Outcome::NotFound},
        {"an empty body", Reply::text("", "application/octet-stream"), Expect::file(), Outcome::NotFound},
        {"an error status with a page", Reply::text(page, "text/html", 500), Expect::file(), Outcome::Failed},
        {"an error status with the file's own bytes", Reply::text(json, "application/json", 404), Expect::file(),
         Outcome::Failed},
        {"a body shorter than the listed size", Reply::text(json, "application/json"), listed(Expect::file(), 4096),
         Outcome::NotTheFile},
        {"a page longer than the listed size", Reply::text(page, "text/html"), listed(Expect::file(), 951),
         Outcome::NotTheFile},
        {"the not-found text where a size is listed", Reply::text("没有找到资源"), listed(Expect::file(), 4096),
         Outcome::NotFound},
        // A voice and a picture are checked for their kind.
        {"a page where a voice is expected", Reply::text(page, "audio/amr"), Expect::voice(), Outcome::NotTheFile},
        {"a text where a voice is expected", Reply::text("作业要求见附件"), Expect::voice(), Outcome::NotTheFile},
        {"a voice where a picture is expected", Reply::text(amr, "image/png"), Expect::picture(), Outcome::NotTheFile},
        {"a voice", Reply::text(amr, "text/html"), Expect::voice(), Outcome::Stored},
        {"a picture", Reply::text(png, "application/json"), Expect::picture(), Outcome::Stored},
        // A library keeps empty files, unless the list says the file has bytes.
        {"an empty library file", Reply::text("", "text/html"), emptyAllowed(Expect::file()), Outcome::Stored},
        {"an empty body where the list gives a size", Reply::text("", "application/octet-stream"),
         listed(emptyAllowed(Expect::file()), 10), Outcome::NotTheFile},
        {"an empty voice", Reply::text("", "audio/amr"), emptyAllowed(Expect::voice()), Outcome::NotTheFile},
    };
    int id = 100;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string resource = std::to_string(++id);
        service().setReply("GET", "/resource/" + resource + "/download", c.reply);
        const fs::path folder = home_ / ("case" + resource);
        const fs::path target = folder / "file";
        ASSERT_TRUE(platform::writeFileAtomically(target, "an earlier file"));
        EXPECT_EQ(fetch(resourceUrl(resource), target, c.expect), c.outcome);
        EXPECT_EQ(platform::readFile(target).value_or(""), c.outcome == Outcome::Stored ? c.reply.body : "an earlier file");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"file"});
    }
    EXPECT_TRUE(told_.empty());
}

// A binary format's file is no text: a captive portal's page, a JSON answer or a proxy's
// message is no zip, Office file, PDF, RAR, 7z, picture, voice, movie, MP3 or WAV, whatever
// the name says (in any case).
// Formats without one (texts, pages, JSON, CSV, the old binary Office files teachers save as
// web pages, names of no known format) are stored whatever they hold.
TEST_F(DownloaderTest, TextIsNoFileOfABinaryFormat) {
    using namespace std::string_literals;
    const std::string portal = "<html><head><title>Wi-Fi</title></head><body><a href=\"/login\">登录上网</a></body></html>";
    const std::string json = R"({"code":502,"message":"Bad Gateway"})";
    const std::string filler(200, '\x11');
    struct Signed {
        const char* name;
        std::string head;
    } signedFormats[] = {
        {"a.zip", "PK\x03\x04\x14\x00"s},
        {"b.docx", "PK\x03\x04\x14\x00\x06\x00"s},
        {"c.XLSX", "PK\x03\x04\x0a\x00"s},
        {"d.pptx", "PK\x03\x04\x14\x00"s},
        {"e.pdf", "%PDF-1.4\n%\xe2\xe3"s},
        {"f.rar", "Rar!\x1a\x07\x00\xcf\x90"s},
        {"g.rar", "Rar!\x1a\x07\x01\x00\x33\x92"s},
        {"h.7z", "7z\xbc\xaf\x27\x1c\x00\x04"s},
        {"i.jpg", "\xff\xd8\xff\xe0\x00\x10JFIF"s},
        {"j.png", "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"s},
        {"k.amr", "#!AMR\n\x3c"s},
        {"l.mp4", "\x00\x00\x00\x20" "ftypisom\x00\x00\x02\x00"s},
        {"m.mov", "\x00\x00\x00\x14" "ftypqt  \x20\x05\x03\x00"s},
        {"n.avi", "RIFF\x24\x10\x00\x00" "AVI LIST"s},
        {"o.mp3", "ID3\x04\x00\x00\x00\x00\x00\x0a"s},
        {"p.mp3", "\xff\xfb\x90\x64\x00\x00"s},
        {"q.wav", "RIFF\x24\x08\x00\x00" "WAVEfmt "s},
    };
    const char* unsignedFormats[] = {"r.txt", "s.html", "t.csv", "u.json", "v.doc", "w.xls", "x.ppt", "y.xyz", "z"};
    int id = 300;
    auto outcome = [&](const std::string& name, const std::string& body) {
        const std::string resource = std::to_string(++id);
        service().setReply("GET", "/resource/" + resource + "/download", Reply::text(body, "application/octet-stream"));
        const fs::path target = home_ / ("sig" + resource) / name;
        const Outcome got = fetch(resourceUrl(resource), target, Expect::file(true));
        EXPECT_EQ(platform::readFile(target).value_or("<none>"), got == Outcome::Stored ? body : "<none>");
        return got;
    };
    for (const auto& format : signedFormats) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(outcome(format.name, format.head + filler), Outcome::Stored);
        EXPECT_EQ(outcome(format.name, portal), Outcome::NotTheFile);
        EXPECT_EQ(outcome(format.name, json), Outcome::NotTheFile);
        EXPECT_EQ(outcome(format.name, "Service Unavailable\r\n"), Outcome::NotTheFile);
    }
    for (const char* name : unsignedFormats) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcome(name, portal), Outcome::Stored);
        EXPECT_EQ(outcome(name, json), Outcome::Stored);
    }
    EXPECT_TRUE(told_.empty());
}

// A signature proves what a body is, never what it must be: a file of its listed size whose
// first bytes are a variant of its format (or another format under its name) is the file,
// kept for the viewer to open or to say it cannot show. What is recognisably not the file
// is still refused where a binary format belongs, of the listed size or not: text (a
// captive portal's page, a message) by recognisablyNotOfFormat, the service's not-found
// answer by its exact bytes.
TEST_F(DownloaderTest, AFileOfItsListedSizeIsTheFileWhateverItsFirstBytes) {
    using namespace std::string_literals;
    const std::string mpegFrame = "\xff\xfb\x90\x64"s + std::string(413, '\x55');
    std::string transportStream;
    for (int packet = 0; packet < 4; ++packet)
        transportStream += "\x47\x40\x00\x10\x00"s + std::string(183, '\xff');
    std::string selfExtractor = "MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff"s + std::string(2034, '\0');
    selfExtractor += "PK\x03\x04\x14\x00\x00\x00\x08\x00"s;
    const std::string portal = "<html><head><title>Wi-Fi</title></head><body><a href=\"/login\">登录上网</a></body></html>";
    struct Case {
        const char* what;
        const char* name;
        std::string body;
        Outcome outcome;
    } cases[] = {
        {"an MP3 in a RIFF/WAVE wrapper", "lesson.mp3",
         "RIFF\x00\x10\x00\x00WAVEfmt \x1e\x00\x00\x00\x55\x00\x01\x00\x44\xac\x00\x00"s + std::string(22, '\0') +
             "data\xa1\x01\x00\x00"s + mpegFrame,
         Outcome::Stored},
        {"an MP3 with zero bytes before its tag", "song.mp3", std::string(32, '\0') + "ID3\x03\x00\x00\x00\x00\x00\x0a"s + mpegFrame,
         Outcome::Stored},
        {"a password-protected sheet", "成绩.xlsx", "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"s + std::string(504, '\0'),
         Outcome::Stored},
        {"an AVIF named .jpg", "photo.jpg", "\x00\x00\x00\x1c" "ftypavif\x00\x00\x00\x00" "avifmif1miaf"s + std::string(64, '\x11'),
         Outcome::Stored},
        {"a JPEG XL named .jpg", "photo.jpg", "\xff\x0a\xfa\x7f\x01\x90\x08\x06\x01\x00\x48"s, Outcome::Stored},
        {"a JPEG XL container named .jpg", "photo.jpg", "\x00\x00\x00\x0cJXL \x0d\x0a\x87\x0a"s + std::string(40, '\x22'),
         Outcome::Stored},
        {"a HEIC named .jpg", "photo.jpg", "\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00" "mif1heic"s + std::string(64, '\x33'),
         Outcome::Stored},
        {"an MPEG transport stream named .mp4", "clip.mp4", transportStream, Outcome::Stored},
        {"a zip behind a self-extractor", "资料.zip", selfExtractor, Outcome::Stored},
        {"a captive portal's page named .zip", "资料.zip", portal, Outcome::NotTheFile},
        {"a captive portal's page named .jpg", "photo.jpg", portal, Outcome::NotTheFile},
        {"a message in GB18030 named .mp3", "song.mp3", "\xc7\xeb\xb5\xc7\xc2\xbc\xba\xf3\xcf\xc2\xd4\xd8\r\n"s,
         Outcome::NotTheFile},
        {"the not-found answer named .mp4", "clip.mp4", "没有找到资源", Outcome::NotFound},
    };
    int id = 700;
    for (const auto& c : cases) {
        for (const bool listedSize : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (listedSize ? ", of its listed size" : ""));
            const std::string resource = std::to_string(++id);
            service().setReply("GET", "/resource/" + resource + "/download", Reply::text(c.body, "application/octet-stream"));
            Expect expect = Expect::file(true);
            if (listedSize) expect.listedSize = c.body.size();
            const fs::path target = home_ / ("variant" + resource) / c.name;
            EXPECT_EQ(fetch(resourceUrl(resource), target, expect), c.outcome);
            EXPECT_EQ(platform::readFile(target).value_or("<none>"), c.outcome == Outcome::Stored ? c.body : "<none>");
            // A kept copy stays kept.
            if (c.outcome == Outcome::Stored) {
                EXPECT_TRUE(download::storedFileUsable(target, expect));
            }
        }
    }
    EXPECT_TRUE(told_.empty());
}

TEST_F(DownloaderTest, ABodyCutShortOrWithoutTheLengthItNeedsIsNoFile) {
    const fs::path target = home_ / "Downloads" / "cut.bin";
    {
        // The length says 2000 and the connection closes after 1000 bytes.
        RawServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + payload(1000), false}});
        EXPECT_EQ(fetch(server.url(), target, Expect::file()), Outcome::Failed);
    }
    {
        // A body without a length, where the file must come with one.
        RawServer server({{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + payload(500), false}});
        EXPECT_EQ(fetch(server.url(), target, Expect::file(true)), Outcome::NotTheFile);
    }
    {
        // Without a length, where none is needed, the whole body is the file.
        RawServer server({{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + payload(500), false}});
        EXPECT_EQ(fetch(server.url(), target, Expect::file()), Outcome::Stored);
        EXPECT_EQ(platform::readFile(target).value_or(""), payload(500));
    }
    EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"cut.bin"});
}

TEST_F(DownloaderTest, NothingIsReportedOrLeftAfterCancel) {
    service().route("GET", "resource/%@/download", [](const RecordedRequest&) { return Reply::held(); });
    const fs::path target = home_ / "Downloads" / "slow.pdf";
    auto running = start(resourceUrl("5"), target);
    ASSERT_TRUE(pumpUntil([&] { return service().requestCount() == 1; }));
    auto request = service().lastRequest("/resource/5/download");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("User-Agent"), kDownloaderUserAgent);
    EXPECT_FALSE(request->basicUser);
    running->cancel();
    ASSERT_TRUE(pumpUntil([] { return platform::HttpEngine::shared().activeCount() == 0; }));
    platform::RunLoop::main().pump();
    EXPECT_TRUE(reports_.results.empty());
    EXPECT_FALSE(running->isRunning());
    EXPECT_TRUE(namesIn(target.parent_path()).empty());

    // Without a URL the download fails on the next turn, never at once.
    download::FileDownload::start("", target, Expect::file(), 60,
                                  [this](const download::Result& r) { reports_.results.push_back(r); });
    EXPECT_TRUE(reports_.results.empty());
    ASSERT_TRUE(pumpUntil([&] { return !reports_.results.empty(); }));
    EXPECT_EQ(reports_.results[0].outcome, Outcome::Failed);
}

// A full or read-only disk is told once, by the one teller, and leaves nothing. The full
// disk is the kernel's: a file size limit of the process (RLIMIT_FSIZE, which any user may
// lower and raise again) makes the write past it fail, as a full disk does, and the
// platform's stand-in (the kernel's full device) gives ENOSPC itself. A read-only folder is
// the platform's stand-in: tests run as root in CI, where permission bits bind nobody.
TEST_F(DownloaderTest, AFullOrReadOnlyDiskIsToldOnceAndLeavesNothing) {
    const std::string big = std::string("PK\x03\x04", 4) + payload(600 * 1024);
    service().setReply("GET", "/resource/7/download", Reply::text(big, "application/zip"));
    const fs::path folder = home_ / "Downloads";
    const fs::path target = folder / "big.zip";

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Outcome limitedOutcome = fetch(resourceUrl("7"), target, Expect::file());
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(limitedOutcome, Outcome::DiskFull);
    EXPECT_TRUE(namesIn(folder).empty());

    platform::setStorageFault(folder, ENOSPC);
    EXPECT_EQ(fetch(resourceUrl("7"), target, Expect::file()), Outcome::DiskFull);
    EXPECT_TRUE(namesIn(folder).empty());
    platform::setStorageFault(folder, EROFS);
    EXPECT_EQ(fetch(resourceUrl("7"), target, Expect::file()), Outcome::ReadOnly);
    EXPECT_TRUE(namesIn(folder).empty());
    ASSERT_TRUE(pumpUntil([&] { return told_.size() == 3; }));
    EXPECT_EQ(told_, (std::vector<Outcome>{Outcome::DiskFull, Outcome::DiskFull, Outcome::ReadOnly}));

    // Room again: the next try fetches the file.
    platform::setStorageFault(folder, 0);
    EXPECT_EQ(fetch(resourceUrl("7"), target, Expect::file()), Outcome::Stored);
    EXPECT_EQ(platform::readFile(target).value_or("").size(), big.size());
    platform::RunLoop::main().pump();
    EXPECT_EQ(told_.size(), 3u);
}

// What an earlier version kept as a file although it was the service's answer (its
// not-found text, nothing, another size than the list gives the file, a page under the name
// of a format with a signature, no voice where a voice belongs) counts as missing: it is
// removed, so that it is fetched again. A kept document of a format without a signature
// stays whatever it looks like.
TEST_F(DownloaderTest, AStoredCopyThatIsNotTheFileCountsAsMissing) {
    auto listed = [](Expect expect, std::uintmax_t size) {
        expect.listedSize = size;
        return expect;
    };
    const std::string proxyPage = "<html><head><title>502 Bad Gateway</title></head><body>502 Bad Gateway</body></html>";
    struct Case {
        const char* what;
        std::string bytes;
        Expect expect;
        bool usable;
        const char* name = "file";
    } cases[] = {
        {"a page longer than its listed size", proxyPage, listed(Expect::file(), 13), false},
        {"a captive portal's page kept as a zip", proxyPage, Expect::file(), false, "attachs_880004.zip"},
        {"a proxy's page of its listed size kept as a .docx", proxyPage, listed(Expect::file(), proxyPage.size()),
         false, "990^期中复习资料.docx"},
        {"a sheet saved as a web page kept as a .xls", proxyPage, Expect::file(), true, "919^期末成绩单.xls"},
        {"a zip", std::string("PK\x03\x04\x14\x00", 6) + "entries", Expect::file(), true, "attachs_880004.zip"},
        {"the not-found text", "没有找到资源", Expect::file(), false},
        {"an empty file", "", Expect::file(), false},
        {"a copy shorter than its listed size", "<html><body>404</body></html>", listed(Expect::file(), 2048), false},
        {"a text where a voice belongs", "not a voice", Expect::voice(), false},
        {"the not-found text as a library file", "没有找到资源", emptyAllowed(Expect::file()), false},
        {"a text file", "第一单元的作业", Expect::file(), true},
        {"a document saved as a web page", "<html><head><title>成绩</title></head></html>", Expect::file(), true},
        {"a JSON file", R"({"success":0,"message":"token 无效"})", Expect::file(), true},
        {"a copy of its listed size", "<html></html>", listed(Expect::file(), 13), true},
        {"a voice", "#!AMR\n<voice>", Expect::voice(), true},
        {"an empty library file", "", emptyAllowed(Expect::file()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = home_ / "stored" / c.name;
        ASSERT_TRUE(platform::writeFileAtomically(file, c.bytes));
        EXPECT_EQ(download::storedFileUsable(file, c.expect), c.usable);
        EXPECT_EQ(fs::exists(file), c.usable);
    }
    EXPECT_FALSE(download::storedFileUsable(home_ / "stored" / "missing", Expect::file()));
}

TEST_F(DownloaderTest, FileDownloadWritesTheFileAndPostsSuccess) {
    service().route("GET", "resource/%@/download", [](const RecordedRequest& r) {
        return Reply::text("#!AMR\n voice " + r.arguments.at(0), "application/octet-stream");
    });
    observe("77");
    auto path = (home_ / "Documents" / "Downloads" / "77.amr").string();
    {
        auto view = std::make_shared<MVTDownLoadView>();
        view->download(resourceUrl("77"), path, "77");
    }  // the caller lets it go; the download keeps it alive
    ASSERT_TRUE(pumpUntil([&] { return !outcomes_.empty(); }));
    EXPECT_EQ(outcomes_, std::vector<std::string>{"downloadSuccess"});
    EXPECT_EQ(platform::readFile(path).value_or(""), "#!AMR\n voice 77");
    auto request = service().lastRequest("/resource/77/download");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("User-Agent"), kDownloaderUserAgent);
    EXPECT_FALSE(request->hasHeader("Authorization"));
}

TEST_F(DownloaderTest, FileDownloadWritesAnyNonEmptyBodyAndFailuresLeaveNoFile) {
    struct Case {
        const char* name;
        Reply reply;
        bool written;
    } cases[] = {
        {"empty body", Reply::text("", "application/octet-stream"), false},
        {"error page", Reply::text("<html>gone</html>", "text/html", 500), false},
        // Whatever comes whole with a success status is the file, but for the service's
        // answer that it has none.
        {"a text", Reply::text("作业要求见附件"), true},
        {"the service's not-found text", Reply::text("没有找到资源", "text/plain; charset=utf-8"), false},
        {"a page with status 200", Reply::text("<html><body>课程安排</body></html>", "text/html"), true},
        {"a JSON file", Reply::text(R"({"success":false})", "application/json"), true},
        {"a picture", Reply::text(std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png"), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearReplies();
        service().setReply("GET", "resource/3/download", c.reply);
        outcomes_.clear();
        tokens_.clear();
        observe("Downfile");
        auto path = home_ / "Downloads" / "file3";
        ASSERT_TRUE(platform::writeFileAtomically(path, "an earlier download"));
        std::make_shared<MVTDownLoadView>()->download(resourceUrl("3"), path.string(), "Downfile");
        EXPECT_FALSE(fs::exists(path)) << "deleted before the download starts";
        ASSERT_TRUE(pumpUntil([&] { return !outcomes_.empty(); }));
        EXPECT_EQ(outcomes_, std::vector<std::string>{c.written ? "downloadSuccess" : "downloadFailed"});
        EXPECT_EQ(platform::readFile(path).value_or("<none>"), c.written ? c.reply.body : "<none>");
        // Nothing but the file itself is left in its folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()),
                  c.written ? 1 : 0);
    }

    // No service at all.
    outcomes_.clear();
    int port = service().port();
    service().stop();
    std::make_shared<MVTDownLoadView>()->download("http://127.0.0.1:" + std::to_string(port) + "/resource/1/download",
                                                  (home_ / "x.amr").string(), "Downfile");
    ASSERT_TRUE(pumpUntil([&] { return !outcomes_.empty(); }));
    EXPECT_EQ(outcomes_, std::vector<std::string>{"downloadFailed"});
    EXPECT_FALSE(fs::exists(home_ / "x.amr"));
}

TEST_F(DownloaderTest, FileDownloadLargerThanTheInMemoryLimitArrivesWhole) {
    // Larger than any reply read into memory may be, sent without a length.
    const size_t size = platform::kDefaultMaxResponseBytes + 1024 * 1024 + 7;
    // A movie's first box, then its bytes.
    const std::string movie = std::string("\0\0\0\x18" "ftypmp42", 12) + payload(size - 12);
    service().route("GET", "resource/%@/download", [movie](const RecordedRequest&) {
        Reply reply = Reply::text(movie, "video/mp4");
        reply.chunked = true;
        return reply;
    });
    observe("lesson");
    auto path = home_ / "Downloads" / "lesson.mp4";
    std::make_shared<MVTDownLoadView>()->download(resourceUrl("8"), path.string(), "lesson");
    ASSERT_TRUE(pumpUntil([&] { return !outcomes_.empty(); }, 60));
    EXPECT_EQ(outcomes_, std::vector<std::string>{"downloadSuccess"});
    auto bytes = platform::readFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), size);
    EXPECT_TRUE(*bytes == movie);
}

TEST_F(DownloaderTest, AVoiceThatIsNoVoiceFailsAndADiskFaultIsSaidToBeTold) {
    service().setReply("GET", "resource/4/download", Reply::text("not what was asked for"));
    observe("4");
    auto path = home_ / "voices" / "audio4";
    auto view = std::make_shared<MVTDownLoadView>();
    view->setExpect(Expect::voice());
    view->download(resourceUrl("4"), path.string(), "4");
    view.reset();
    ASSERT_TRUE(pumpUntil([&] { return !outcomes_.empty(); }));
    EXPECT_EQ(outcomes_, std::vector<std::string>{"downloadFailed"});
    EXPECT_FALSE(isToldStorageFault(infos_.back()));
    EXPECT_TRUE(namesIn(path.parent_path()).empty());

    // A voice that the disk will not take: the failure says the downloader told it.
    service().setReply("GET", "resource/4/download", Reply::text("#!AMR\n<voice>", "audio/amr"));
    platform::setStorageFault(path.parent_path(), ENOSPC);
    std::make_shared<MVTDownLoadView>()->download(resourceUrl("4"), path.string(), "4");
    ASSERT_TRUE(pumpUntil([&] { return outcomes_.size() == 2 && told_.size() == 1; }));
    EXPECT_EQ(outcomes_.back(), "downloadFailed");
    EXPECT_TRUE(isToldStorageFault(infos_.back()));
    EXPECT_EQ(told_, std::vector<Outcome>{Outcome::DiskFull});
    EXPECT_TRUE(namesIn(path.parent_path()).empty());
}

}  // namespace
