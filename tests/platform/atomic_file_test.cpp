/*
 * Checks that writeFileAtomic, copyFileAtomic and AtomicFileWriter replace a file as a whole. New
 * bytes appear only on success, and the target's permission bits survive a replacement. A
 * symlinked target is written through. No temporary is left in the folder, whether the write
 * commits, fails or is abandoned; entriesIn counts the folder's entries to catch one.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/dir.h"
#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Counts every entry listDirectory reports, so a leftover temporary beside the target raises the
// count above one.
size_t entriesIn(const std::string& folder) {
    std::vector<DirEntry> entries;
    listDirectory(folder, entries);
    return entries.size();
}

TEST(AtomicFile, ReplacesKeepingPermissionsAndLeavesNoTemporary) {
    TempFolder dir;
    const std::string target = dir.file("a.txt");
    ASSERT_TRUE(writeFileAtomic(target, "first"));
    EXPECT_EQ(readBytes(target), "first");
    chmod(target.c_str(), 0640);
    // Seven bytes with an embedded NUL, so the write must use the string's length rather than stop
    // at the first zero byte.
    ASSERT_TRUE(writeFileAtomic(target, std::string("se\0cond", 7)));
    EXPECT_EQ(readBytes(target), std::string("se\0cond", 7));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    std::string read;
    ASSERT_TRUE(readFile(target, read));
    EXPECT_EQ(read.size(), 7u);
    EXPECT_FALSE(readFile(dir.file("missing"), read));
}

TEST(AtomicFile, FailureLeavesTargetUntouched) {
    TempFolder dir;
    // The parent folders do not exist, so no temporary can be created and the call must fail.
    EXPECT_FALSE(writeFileAtomic(dir.file("no/such/folder/x"), "data"));
    const std::string target = dir.file("keep");
    writeBytes(target, "old");
    EXPECT_FALSE(copyFileAtomic(dir.file("missing"), target));
    EXPECT_EQ(readBytes(target), "old");
    {
        // A writer destroyed without a commit must delete its temporary and leave the old target
        // as it was.
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer.write("half"));
        EXPECT_TRUE(fileExists(writer.tempPath()));
    }  // abandoned without commit
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFile, CopyTakesTheSourcePermissionsForANewTargetAndWritesThroughLinks) {
    TempFolder dir;
    const std::string program = dir.file("prog");
    writeBytes(program, std::string(200000, 'x'));
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(copyFileAtomic(program, dir.file("copy")));
    EXPECT_EQ(readBytes(dir.file("copy")), std::string(200000, 'x'));
    struct stat st;
    ASSERT_EQ(stat(dir.file("copy").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    writeBytes(dir.file("real"), "old");
    std::filesystem::create_symlink(dir.file("real"), dir.file("link"));
    // Writing to the link must replace the file it points at and leave the link itself a link.
    ASSERT_TRUE(writeFileAtomic(dir.file("link"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ(readBytes(dir.file("real")), "new");
}

}  // namespace
}  // namespace velloran::platform
