/*
 * Checks the registry store: each hive is kept separately below registryDirectory, with
 * HKEY_CURRENT_USER in its own .reg file. Key paths and value names ignore case, and a string and
 * a DWORD under the same name are told apart by type. Keys are created together with their parents
 * and can be deleted only when they have no subkeys. A store that cannot be read makes calls fail
 * without being overwritten.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::PlatformRoot;

// The key path holds backslash separators and a blank inside one part.
constexpr const char* kScheduler = "Software\\Vu Zodorarod\\Scheduler\\Setting";

TEST(Registry, StringsAndDwordsAreKeptApart) {
    PlatformRoot root;
    EXPECT_EQ(regGetString(Hive::CurrentUser, kScheduler, "Mode"), std::nullopt);
    ASSERT_EQ(regSetDword(Hive::CurrentUser, kScheduler, "Mode", 30), kRegOk);
    // The text holds backslashes, quotes, a newline, a percent sign and a bracket, and must come
    // back unchanged.
    ASSERT_EQ(regSetString(Hive::CurrentUser, kScheduler, "Path", "C:\\x \"quoted\"\n%20]"),
              kRegOk);
    // The lower-case value name finds the DWORD stored as "Mode".
    EXPECT_EQ(regGetDword(Hive::CurrentUser, kScheduler, "mode"), 30u);
    // A DWORD cannot be read as a string, and a string cannot be read as a DWORD.
    EXPECT_EQ(regGetString(Hive::CurrentUser, kScheduler, "Mode"), std::nullopt);
    EXPECT_EQ(regGetDword(Hive::CurrentUser, kScheduler, "Path"), std::nullopt);
    // Differences in letter case and a trailing backslash in the key path do not matter.
    EXPECT_EQ(
        regGetString(Hive::CurrentUser, "software\\VU ZODORAROD\\scheduler\\setting\\", "PATH"),
        "C:\\x \"quoted\"\n%20]");
    // A value changes its type when set with the other one.
    ASSERT_EQ(regSetString(Hive::CurrentUser, kScheduler, "MODE", "daily"), kRegOk);
    EXPECT_EQ(regGetDword(Hive::CurrentUser, kScheduler, "Mode"), std::nullopt);
    EXPECT_EQ(regGetString(Hive::CurrentUser, kScheduler, "Mode"), "daily");
    // The full 32-bit range survives, and the top value is not taken as a sign or an error.
    ASSERT_EQ(regSetDword(Hive::CurrentUser, kScheduler, "Max", 0xFFFFFFFFu), kRegOk);
    EXPECT_EQ(regGetDword(Hive::CurrentUser, kScheduler, "Max"), 0xFFFFFFFFu);
    // The hives are separate stores.
    EXPECT_FALSE(regKeyExists(Hive::LocalMachine, kScheduler));
    EXPECT_EQ(regGetDword(Hive::LocalMachine, kScheduler, "Max"), std::nullopt);
}

TEST(Registry, KeysAreCreatedWithParentsAndDeletedOnlyWithoutSubkeys) {
    PlatformRoot root;
    ASSERT_EQ(regCreateKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4\\Q:16"), kRegOk);
    // Creating a key that already exists still returns kRegOk.
    ASSERT_EQ(regCreateKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4\\Q:16"), kRegOk);
    // The parent keys were created together with the deepest one.
    EXPECT_TRUE(regKeyExists(Hive::LocalMachine, "software\\imagemagick"));
    ASSERT_EQ(
        regSetString(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4\\Q:16", "BinPath", "/opt/v"),
        kRegOk);
    // A key with subkeys cannot be deleted and returns kRegAccessDenied, even when the key holds
    // no values itself.
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick"), kRegAccessDenied);
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4"), kRegAccessDenied);
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4\\Q:16"), kRegOk);
    // Deleting a key also removes its values.
    EXPECT_EQ(regGetString(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4\\Q:16", "BinPath"),
              std::nullopt);
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4\\Q:16"), kRegNotFound);
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4"), kRegOk);
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "SOFTWARE\\ImageMagick"), kRegOk);
    // The hive's root, given as an empty path, can never be deleted.
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, ""), kRegAccessDenied);
    // A sibling whose name merely starts the same is no subkey.
    ASSERT_EQ(regCreateKey(Hive::LocalMachine, "A\\B"), kRegOk);
    ASSERT_EQ(regCreateKey(Hive::LocalMachine, "A\\BC\\D"), kRegOk);
    // A\BC shares a prefix with A\B but is not below it, so A\B has no subkeys and can be deleted.
    EXPECT_EQ(regDeleteKey(Hive::LocalMachine, "A\\B"), kRegOk);
}

TEST(Registry, AnUnreadableStoreFailsAndIsNotOverwritten) {
    PlatformRoot root;
    ASSERT_EQ(regSetDword(Hive::CurrentUser, "K", "V", 1), kRegOk);
    const std::string store = registryDirectory() + "/HKEY_CURRENT_USER.reg";
    ASSERT_EQ(rename(store.c_str(), (store + ".away").c_str()), 0);
    // The store is moved aside and a folder takes its place, so the hive cannot be read.
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);  // a folder where the file should be
    // The write fails instead of replacing the unreadable store with a new one that holds only V.
    EXPECT_EQ(regSetDword(Hive::CurrentUser, "K", "V", 2), kRegFailed);
    EXPECT_EQ(regGetDword(Hive::CurrentUser, "K", "V"), std::nullopt);
}

}  // namespace
}  // namespace velloran::platform
