/*
 * Checks the directory helpers on a fresh TempFolder. listDirectory and entryAt must agree on the
 * kind and hidden flag of each entry, and forEachEntry must stop when its callback returns false.
 * The file operations must report missing and wrong-kind paths as failures. openRegularFile must
 * refuse anything but a regular file without blocking.
 */
#include "platform/dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <filesystem>

#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

TEST(Dir, ListsEntriesWithTheirAttributes) {
    TempFolder dir;
    writeBytes(dir.file("song.mp3"), "abc");
    // A leading dot is expected to mark the entry hidden; the file is empty on purpose.
    writeBytes(dir.file(".hidden"), "");
    std::filesystem::create_directory(dir.file("sub"));
    // A symlink to a folder is expected to list as a folder, so links are followed.
    std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("linked"));
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listDirectory(dir.path(), entries));
    // Listing order is not fixed, so entries are sorted by name before comparing.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        const char* name;
        bool isDirectory, hidden;
    } expected[] = {{".hidden", false, true},
                    {"linked", true, false},
                    {"song.mp3", false, false},
                    {"sub", true, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isDirectory, expected[i].isDirectory) << expected[i].name;
        EXPECT_EQ(entries[i].hidden, expected[i].hidden) << expected[i].name;
        // One entry looked at alone reads as the listing reports it.
        DirEntry one;
        ASSERT_TRUE(entryAt(dir.path(), expected[i].name, one));
        EXPECT_EQ(one.isDirectory, expected[i].isDirectory) << expected[i].name;
        EXPECT_EQ(one.hidden, expected[i].hidden) << expected[i].name;
    }
    DirEntry gone;
    EXPECT_FALSE(entryAt(dir.path(), "missing", gone));
    int visited = 0;
    // The callback returns true only on its first call, so the walk stops after the second entry
    // and still reports success.
    EXPECT_TRUE(forEachEntry(dir.path(), [&](const DirEntry&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);
    EXPECT_FALSE(listDirectory(dir.file("missing"), entries));
}

TEST(Dir, FileOperations) {
    TempFolder dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    writeBytes(a, "12345");
    uint64_t size = 0;
    ASSERT_TRUE(fileSize(a, size));
    EXPECT_EQ(size, 5u);
    // A folder has no file size, so fileSize fails on it.
    EXPECT_FALSE(fileSize(dir.path(), size));
    EXPECT_TRUE(copyFile(a, b, false));
    writeBytes(a, "new");
    // With overwrite false an existing target is kept and the copy fails.
    EXPECT_FALSE(copyFile(a, b, false));
    EXPECT_EQ(readBytes(b), "12345");
    EXPECT_TRUE(copyFile(a, b, true));
    EXPECT_EQ(readBytes(b), "new");
    EXPECT_TRUE(removeFile(b));
    EXPECT_FALSE(fileExists(b));
    // Removing a file already gone counts as success; removing a folder does not.
    EXPECT_TRUE(removeFile(b));  // already gone
    EXPECT_FALSE(removeFile(dir.path()));
}

TEST(Dir, SameFileContentsComparesEveryBlock) {
    TempFolder dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    std::string big(200000, 'x');
    writeBytes(a, big);
    writeBytes(b, big);
    EXPECT_TRUE(sameFileContents(a, b));
    // Changing only the final byte checks that the tail of a file is compared, not just its full
    // blocks.
    big[199999] = 'y';  // in the last, partial block
    writeBytes(b, big);
    EXPECT_FALSE(sameFileContents(a, b));
    // Same prefix, different length: the files must differ.
    writeBytes(b, big.substr(0, 1000));
    EXPECT_FALSE(sameFileContents(a, b));
    writeBytes(a, "");
    writeBytes(b, "");
    EXPECT_TRUE(sameFileContents(a, b));
    EXPECT_FALSE(sameFileContents(a, dir.file("missing")));
}

TEST(Dir, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    TempFolder dir;
    writeBytes(dir.file("a.mp3"), "data");
    ASSERT_EQ(mkfifo(dir.file("pipe.mp3").c_str(), 0600), 0);  // no writer: a plain open blocks
    std::filesystem::create_symlink(dir.file("a.mp3"), dir.file("link.mp3"));
    std::filesystem::create_symlink(dir.file("none.mp3"), dir.file("gone.mp3"));
    std::FILE* f = openRegularFile(dir.file("link.mp3"));
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 4u);
    std::fclose(f);
    // Both a fifo and an empty name must fail with errno set to EINVAL, the fifo without hanging
    // in open.
    for (const char* name : {"pipe.mp3", ""}) {
        errno = 0;
        EXPECT_EQ(openRegularFile(dir.file(name)), nullptr) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
    // A dangling link fails too; errno is not checked for it.
    EXPECT_EQ(openRegularFile(dir.file("gone.mp3")), nullptr);

    // The listing tells the kinds apart, links followed.
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listDirectory(dir.path(), entries));
    auto kindOf = [&](const std::string& name) {
        for (const auto& e : entries)
            if (e.name == name) return e.kind;
        // A name not found falls back to Dangling, so only the Dangling check could pass for a
        // missing entry.
        return EntryKind::Dangling;
    };
    EXPECT_EQ(kindOf("a.mp3"), EntryKind::File);
    EXPECT_EQ(kindOf("pipe.mp3"), EntryKind::Special);
    EXPECT_EQ(kindOf("link.mp3"), EntryKind::File);
    EXPECT_EQ(kindOf("gone.mp3"), EntryKind::Dangling);
}

}  // namespace
}  // namespace velloran::platform
