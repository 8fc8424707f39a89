/*
 * Checks the INI helpers against kSample. The fixture rewrites the sample before each test and
 * keeps a PlatformRoot for the writers' lock. Reads must match names in any case, count buffer
 * sizes in characters, and fall back to the default. Writes must change only the line or section
 * they touch, keep line ends and byte order marks, and lose nothing when several threads write at
 * once.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/support/temp_folder.h"
#include "platform/text.h"

namespace velloran::platform {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Name has trailing blanks, Num1 to Num3 are partial, empty and non-numeric numbers, Big is beyond
// int range, and [brand] repeats [Brand] in another case.
const char* const kSample =
    "; written by hand\n"
    "[Brand]\n"
    "Name = HALMERIX  \n"
    "Quoted=\"  spaced  \"\n"
    "Num1=12abc\n"
    "Num2=\n"
    "Num3=abc\n"
    "Neg=-5\n"
    "Big=99999999999\n"
    ";Hidden=1\n"
    "\n"
    "[brand]\n"
    "Name=second\n"
    "Only=in second\n"
    "[Other]\n"
    "Name=other\n";

class Ini : public ::testing::Test {
  protected:
    void SetUp() override { writeBytes(path, kSample); }
    testing::PlatformRoot root;  // where the writers' lock lives
    TempFolder dir;
    std::string path = dir.file("consumer.ini");
};

TEST_F(Ini, ReadStringCases) {
    // buffer counts room for a terminator: a buffer of n keeps at most n-1 characters, so 4 gives
    // HAL, 1 gives an empty text, and 0 gives empty even where a default exists.
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        const char* defaultText;
        size_t buffer;
        const char* expected;
    } cases[] = {
        {"missing file", dir.file("none.ini"), "Brand", "Name", "dflt", 80, "dflt"},
        {"missing section", path, "Nope", "Name", "dflt", 80, "dflt"},
        {"missing key", path, "Brand", "Nope", "dflt", 80, "dflt"},
        {"default loses trailing blanks", path, "Brand", "Nope", "dflt  ", 80, "dflt"},
        {"trimmed value", path, "Brand", "Name", "", 80, "HALMERIX"},
        {"names in any case", path, "bRAND", "NAME", "", 80, "HALMERIX"},
        {"cut to buffer less one", path, "Brand", "Name", "", 4, "HAL"},
        {"buffer of one", path, "Brand", "Name", "", 1, ""},
        {"buffer of zero", path, "Brand", "Name", "dflt", 0, ""},
        {"default cut too", path, "Brand", "Nope", "default", 3, "de"},
        {"quotes removed", path, "Brand", "Quoted", "", 80, "  spaced  "},
        {"empty value is not the default", path, "Brand", "Num2", "dflt", 80, ""},
        {"comment is no key", path, "Brand", ";Hidden", "dflt", 80, "dflt"},
        {"first section of a name counts", path, "BRAND", "Only", "dflt", 80, "dflt"},
        {"other section", path, "Other", "name", "", 80, "other"},
    };
    for (const auto& c : cases) {
        // Keys that sit only in the second [brand] give the default, as only the first section of
        // a name is read.
        EXPECT_EQ(iniReadString(c.file, c.section, c.key, c.defaultText, c.buffer), c.expected)
            << c.what;
    }
}

// Buffers count characters, as the wide buffers of the original lookup do: a
// German or Japanese text keeps as many letters as an English one, and a cut
// never splits a character.
TEST_F(Ini, LimitsCountCharactersNotBytes) {
    std::string german, japanese;
    for (int i = 0; i < 100; ++i) german += "\xC3\xA4";       // ä, 2 bytes each
    for (int i = 0; i < 40; ++i) japanese += "\xE6\x97\xA5";  // 日, 3 bytes each
    writeBytes(dir.file("texts.ini"), "[T]\nDe=" + german + "\nJa=" + japanese +
                                          "\nMixed=a\xF0\x9F\x8E\xB5"
                                          "b\n");
    // 100 two-byte letters in a buffer of 80 keep 79 letters, 158 bytes, where a byte count would
    // keep only 79 bytes.
    EXPECT_EQ(iniReadString(dir.file("texts.ini"), "T", "De", "", 80), german.substr(0, 79 * 2));
    EXPECT_EQ(iniReadString(dir.file("texts.ini"), "T", "Ja", "", 80), japanese);
    // Buffer 11 keeps 10 letters, which is 30 bytes.
    EXPECT_EQ(iniReadString(dir.file("texts.ini"), "T", "Ja", "", 11), japanese.substr(0, 30));
    // Buffer 3 keeps two characters: a and the four-byte character after it, whole.
    EXPECT_EQ(iniReadString(dir.file("texts.ini"), "T", "Mixed", "", 3), "a\xF0\x9F\x8E\xB5");
    // The default is cut the same way: three two-byte letters become two.
    EXPECT_EQ(iniReadString(dir.file("texts.ini"), "T", "Absent", "\xC3\xA4\xC3\xB6\xC3\xBC", 3),
              "\xC3\xA4\xC3\xB6");
}

TEST_F(Ini, ReadIntCases) {
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"Num1", 12},        {"Num2", 0},   {"Num3", 0}, {"Neg", -5},
                 {"Big", 2147483647}, {"Absent", 7}, {"Name", 0}};
    for (const auto& c : cases) EXPECT_EQ(iniReadInt(path, "Brand", c.key, 7), c.expected) << c.key;
    EXPECT_EQ(iniReadInt(dir.file("none.ini"), "Brand", "Num1", -3), -3);
}

TEST_F(Ini, ByteOrderMarksAreAccepted) {
    writeBytes(dir.file("bom8.ini"), "\xEF\xBB\xBF[S]\r\nK=caf\xC3\xA9\r\n");
    EXPECT_EQ(iniReadString(dir.file("bom8.ini"), "S", "K", "", 80), "caf\xC3\xA9");
    std::string utf16 = "\xFF\xFE";
    for (char16_t u : utf8ToUtf16("[S]\r\nK=caf\xC3\xA9 \xE2\x82\xAC\r\nN=42\r\n")) {
        // Each UTF-16 unit is written low byte first, matching the FF FE mark.
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    }
    writeBytes(dir.file("bom16.ini"), utf16);
    // Names match in any case in the UTF-16 file too, and the text comes back as UTF-8.
    EXPECT_EQ(iniReadString(dir.file("bom16.ini"), "s", "k", "", 80), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(iniReadInt(dir.file("bom16.ini"), "S", "N", 0), 42);
    // Bytes that are not UTF-8 are read as Latin-1, never passed on invalid.
    writeBytes(dir.file("latin1.ini"), "[S]\nK=caf\xE9\n");
    EXPECT_EQ(iniReadString(dir.file("latin1.ini"), "S", "K", "", 80), "caf\xC3\xA9");
}

TEST_F(Ini, WriteReplacesInPlaceAndKeepsEverythingElse) {
    ASSERT_TRUE(iniWriteString(path, "BRAND", "name", "TAVRO"));
    std::string expected = kSample;
    // 17 is the length of the padded Name line; it becomes Name=TAVRO, keeping the key's case from
    // the file rather than the name passed.
    expected.replace(expected.find("Name = HALMERIX  "), 17, "Name=TAVRO");
    EXPECT_EQ(readBytes(path), expected);

    ASSERT_TRUE(iniWriteString(path, "Other", "Added", "1"));
    // Other is the last section, so its new key is appended at the end of the file.
    expected += "Added=1\n";
    EXPECT_EQ(readBytes(path), expected);

    // A new key goes after the section's last entry, before its blank lines.
    ASSERT_TRUE(iniWriteString(path, "Brand", "ServerExitFlag", "0"));
    // 10 is the length of the commented line with its newline, so the key goes right after it and
    // before the blank line.
    expected.insert(expected.find(";Hidden=1\n") + 10, "ServerExitFlag=0\n");
    EXPECT_EQ(readBytes(path), expected);

    ASSERT_TRUE(iniWriteString(path, "New", "Key", "v"));
    // An unknown section is appended with its key at the end.
    expected += "[New]\nKey=v\n";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(iniReadString(path, "new", "KEY", "", 80), "v");
}

TEST_F(Ini, WriteCreatesTheFileAndKeepsLineEndsAndBom) {
    const std::string fresh = dir.file("fresh.ini");
    ASSERT_TRUE(iniWriteString(fresh, "A", "K", "v"));
    // A new file gets LF ends and no byte order mark.
    EXPECT_EQ(readBytes(fresh), "[A]\nK=v\n");

    const std::string dos = dir.file("dos.ini");
    writeBytes(dos, "\xEF\xBB\xBF[A]\r\nK=old\r\n; note\r\nL=1");
    ASSERT_TRUE(iniWriteString(dos, "A", "K", "new"));
    // The mark and CRLF ends are kept, and the last line, which had no line end, gets one.
    EXPECT_EQ(readBytes(dos), "\xEF\xBB\xBF[A]\r\nK=new\r\n; note\r\nL=1\r\n");
}

TEST_F(Ini, ConcurrentWritersLoseNoChange) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // Four threads write 15 keys each into one section; every key must survive, so each
        // read-modify-write must be serialised.
        writers.emplace_back([&, w] {
            for (int k = 0; k < 15; ++k) {
                iniWriteString(path, "Other", "W" + std::to_string(w) + "K" + std::to_string(k),
                               std::to_string(k));
            }
        });
    }
    for (auto& t : writers) t.join();
    for (int w = 0; w < 4; ++w) {
        for (int k = 0; k < 15; ++k) {
            EXPECT_EQ(
                iniReadInt(path, "Other", "W" + std::to_string(w) + "K" + std::to_string(k), -1),
                k);
        }
    }
    // The concurrent writes leave other sections untouched.
    EXPECT_EQ(iniReadString(path, "Brand", "Name", "", 80), "HALMERIX");
}

TEST_F(Ini, WriteRefusesTextThatWouldReadBackAsOtherEntries) {
    // A value with line breaks, a key with =, a section with ] and an empty section would each
    // read back as other entries, so all are refused and the file stays byte for byte the same.
    EXPECT_FALSE(iniWriteString(path, "Brand", "Name", "x\n[Evil]\nK=1"));
    EXPECT_FALSE(iniWriteString(path, "Brand", "a=b", "x"));
    EXPECT_FALSE(iniWriteString(path, "Br]and", "Name", "x"));
    EXPECT_FALSE(iniWriteString(path, "", "Name", "x"));
    EXPECT_EQ(readBytes(path), kSample);
}

}  // namespace
}  // namespace velloran::platform
