/*
 * Checks the server-name rule and the name file. The listed cases show that a name needs 1 to 63
 * characters, counted as UTF-8 characters rather than bytes, must not start with a space, and must
 * not contain any of the listed characters . * / : < > ? | or a line feed. A trailing space, a
 * backslash and quotes are accepted. The file is created holding the default when it is missing,
 * and a read stops at a NUL or after 200 bytes.
 */
#include "shell/server_name.h"

#include <gtest/gtest.h>

#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

TEST(ServerName, ValidityRule) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {std::string(63, 'x'), true},
        {std::string(64, 'x'), false},
        {"", false},
        {" Leading", false},
        {"Trailing ", true},
        {"Back\\slash", true},
        {"Say \"hi\"", true},
        {"Full.stop", false},
        {"Line\nfeed", false},
        {"Star*", false},
        {"a/b", false},
        {"a:b", false},
        {"a<b", false},
        {"a>b", false},
        {"a?b", false},
        {"a|b", false},
        // Characters, not bytes, count: 63 two-byte letters are fine.
        {[] {
             std::string s;
             // Each pair of bytes is one character, so this string is 126 bytes but only 63
             // characters, and it is valid.
             for (int i = 0; i < 63; ++i) s += "\xc3\xa9";
             return s;
         }(),
         true},
    };
    for (const auto& c : cases) {
        // Puts the case's name in any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidServerName(c.name), c.valid);
    }
}

TEST(ServerName, FileIsCreatedWithTheDefaultOrReadUpToTwoHundredBytes) {
    testing::ProgramFolder folder;
    // With no file present, the default is both written to the file and returned.
    EXPECT_EQ(readOrCreateServerNameFile("ServerName.change", "TAVRO"), "TAVRO");
    EXPECT_EQ(folder.read("ServerName.change"), "TAVRO");  // no line end, no terminator

    folder.write("ServerName.change", "Den\xc3\xa9");
    EXPECT_EQ(readOrCreateServerNameFile("ServerName.change", "TAVRO"), "Den\xc3\xa9");

    // Reading stops at the embedded NUL, so what follows it is dropped.
    folder.write("ServerName.change", std::string("Front") + '\0' + "garbage");
    EXPECT_EQ(readServerNameFile("ServerName.change"), "Front");

    folder.write("ServerName.change", std::string(300, 'n'));
    // 300 bytes in the file come back as the first 200.
    EXPECT_EQ(readServerNameFile("ServerName.change"), std::string(200, 'n'));

    ASSERT_TRUE(writeServerNameFile("ServerName.change", "Attic"));
    EXPECT_EQ(folder.read("ServerName.change"), "Attic");
}

}  // namespace
}  // namespace velloran::shell
