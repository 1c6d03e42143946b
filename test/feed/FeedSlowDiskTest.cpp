// The feed on a slow disk: the first page shows as soon as its reply is in, while its caching
// waits for the database writer. The disk is made slow by a small SQLite VFS that hands every
// call to the system's own, noting which thread wrote; once the test holds it, each write and
// each sync off the main thread waits until the test lets the disk go. A write on the main
// thread is never held (it would stop the test itself); it is counted, and none is expected.

#include "FeedFixture.h"

#include "platform/BackgroundQueue.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace platform;
using sample_service::Reply;

namespace {

class SlowDisk {
public:
    SlowDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "slow-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.xOpen = &SlowDisk::open;
        vfs_.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return real_->xDelete(real_, name, sync); };
        vfs_.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return real_->xAccess(real_, name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return real_->xFullPathname(real_, name, size, out);
        };
        mainThread_ = std::this_thread::get_id();
        sqlite3_vfs_register(&vfs_, 1);
        // The database stays open between operations: it opens again, now on this disk.
        MVTtirraDataBase::close();
    }
    ~SlowDisk() {
        release();
        MVTtirraDataBase::close();
        sqlite3_vfs_unregister(&vfs_);
    }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    void resetCounts() {
        mainWrites_ = 0;
        otherWrites_ = 0;
    }
    int mainWrites() const { return mainWrites_; }
    int otherWrites() const { return otherWrites_; }
    // From now on the writes of other threads wait, until release().
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        released_.notify_all();
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
    static void noteWrite() {
        if (std::this_thread::get_id() == mainThread_) {
            ++mainWrites_;
            return;
        }
        ++otherWrites_;
        std::unique_lock lock(mutex_);
        released_.wait(lock, [] { return !held_; });
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* shim = reinterpret_cast<File*>(file);
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        const int rc = real_->xOpen(real_, name, shim->real, flags, outFlags);
        shim->base.pMethods = shim->real->pMethods ? &io_ : nullptr;
        return rc;
    }

    static inline sqlite3_vfs* real_ = nullptr;
    static inline std::mutex mutex_;
    static inline std::condition_variable released_;
    static inline bool held_ = false;
    static inline std::thread::id mainThread_;
    static inline std::atomic<int> mainWrites_{0};
    static inline std::atomic<int> otherWrites_{0};
    // Version 3: the write-ahead log's shared memory and the mapped reads are the system's own.
    static inline const sqlite3_io_methods io_ = {
        3,
        [](sqlite3_file* f) {
            sqlite3_file* real = realOf(f);
            return real->pMethods->xClose(real);
        },
        [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
            return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            noteWrite();
            return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); },
        [](sqlite3_file* f, int flags) {
            noteWrite();
            return realOf(f)->pMethods->xSync(realOf(f), flags);
        },
        [](sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); },
        [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); },
        [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); },
        [](sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
        [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
        [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
        [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
        },
        [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
        [](sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
        },
    };

    sqlite3_vfs vfs_{};
};

class FeedSlowDiskTest : public testing_support::FeedTest {};

TEST_F(FeedSlowDiskTest, TheFirstPageShowsWithoutWaitingForItsCachingOnASlowDisk) {
    SlowDisk disk;
    // The page waits at the service until what the screen did before it is done.
    auto page = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/1", [page](const sample_service::RecordedRequest& request) {
        if (request.queryValue("maxIdNotIncludeSelf")) return Reply::json(Json::array());
        Reply reply = Reply::json(posts(40, 15));
        reply.hold = page;
        return reply;
    });
    show();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == 1 && page->waiting() > 0; }));
    ASSERT_TRUE(pumpUntil([] { return BackgroundQueue::writer().isIdle(); }));
    disk.hold();
    disk.resetCounts();
    page->release();
    ASSERT_TRUE(pumpUntil([&] { return listedIds().size() == 15; }));
    driver->pump();
    // Shown while the disk still holds the writes for its caching: the frame did not wait.
    auto first = driver->byTextContaining("post 40");
    ASSERT_TRUE(first && UiDriver::isOnScreen(*first)) << driver->dump();
    EXPECT_EQ(disk.mainWrites(), 0);
    EXPECT_FALSE(BackgroundQueue::writer().isIdle());

    // Nothing is lost: a read waits for the queued write and finds the page.
    disk.release();
    const Json cached = MVTtirraDataBase::selectDynamicData("1001", 0);
    ASSERT_EQ(cached.size(), 15u);
    EXPECT_EQ(textOf(cached[0], "id"), "40");
    EXPECT_GT(disk.otherWrites(), 0);
    EXPECT_EQ(disk.mainWrites(), 0);
}

}  // namespace
