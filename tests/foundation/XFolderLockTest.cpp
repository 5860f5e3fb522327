// Tests of XFolderLock: one holder per folder, released with its holder, and
// refusals that never wait.
#include "XFolderLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

TEST(XFolderLock, oneHolderAtATime) {
    TempFolder temp;
    const std::string folder = temp / "import/school 12";
    XFolderLock first;
    // The folder is created on the way; the lock file stays in it.
    ASSERT_EQ(first.TryLock(folder), XFolderLock::Locked);
    EXPECT_TRUE(TempFolder::exists(folder + "/.bridge.lock"));
    {
        // A second open of the lock file, as another process makes it.
        XFolderLock second;
        EXPECT_EQ(second.TryLock(folder + "/"), XFolderLock::Busy);
        EXPECT_FALSE(second.IsLocked());
    }
    first.Unlock();
    XFolderLock third;
    EXPECT_EQ(third.TryLock(folder), XFolderLock::Locked);
    {
        XFolderLock scoped;
        third.Unlock();
        EXPECT_EQ(scoped.TryLock(folder), XFolderLock::Locked);
    }
    // Released by the destructor.
    EXPECT_EQ(third.TryLock(folder), XFolderLock::Locked);
}

TEST(XFolderLock, failuresAreReportedNotWaitedOn) {
    TempFolder temp;
    TempFolder::writeFile(temp / "file", "x");
    ASSERT_EQ(mkdir((temp / "fifo").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((temp / "fifo/.bridge.lock").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string folder;
        int error;
    } cases[] = {
        {"relative", "import", ENOENT},
        {"empty", "", ENOENT},
        {"file in the way", temp / "file/import", ENOTDIR},
        {"fifo as lock file", temp / "fifo", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XFolderLock lock;
        EXPECT_EQ(lock.TryLock(c.folder), XFolderLock::Failed);
        EXPECT_EQ(lock.error(), c.error);
        EXPECT_FALSE(lock.IsLocked());
    }
}
