/*
 * Tests for the configuration module, each run in a fresh program folder from ProgramFolderTest.
 * computeConfigurationPaths derives the consumer.ini and language file paths from the current
 * directory and the selection in language.ini. loadBrandName reads the brand text from
 * consumer.ini and maps it to a Brand and its traits. The other accessors read and write single
 * keys in those two files. Each test writes the files it needs before calling a loader, because
 * the loaders read whatever is on disk at the moment of the call.
 */
#include "app/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/config_keys.h"
#include "app/support/program_folder.h"
#include "platform/ini.h"

namespace velloran::app {
namespace {

using testing::ProgramFolderTest;
using ConfigurationTest = ProgramFolderTest;

TEST_F(ConfigurationTest, PathsFollowTheLanguageSelection) {
    // Paths are built from this folder's string joined with "/", so each expected path is a plain
    // concatenation.
    const std::string dir = folder().string();
    // No "language.ini": the selection reads "0".
    computeConfigurationPaths();
    EXPECT_EQ(ConsumerIniPath(), dir + "/consumer.ini");
    EXPECT_EQ(LanguageFilePath(), dir + "/language/language_configure0.ini");

    // The section and key are written in lower and upper case here, and the value "03" keeps its
    // leading zero in the file name: the selection is used as text, not turned into the number 3.
    writeText(folder() / "language.ini", "[languageselection]\nLANGUAGE = 03\n");
    computeConfigurationPaths();
    EXPECT_EQ(LanguageFilePath(), dir + "/language/language_configure03.ini");

    // A root folder as the program folder: one separator, never two.
    std::filesystem::current_path("/");
    // The paths are recomputed after the current directory changes, so they follow the current
    // directory at the time of the call, not the fixture's folder.
    computeConfigurationPaths();
    EXPECT_EQ(ConsumerIniPath(), "/consumer.ini");
    // Only the prefix is checked, because the number depends on whatever selection the root folder
    // holds; rfind with position 0 is a starts-with test.
    EXPECT_EQ(LanguageFilePath().rfind("/language/language_configure", 0), 0u);
}

// BrandName keeps the text exactly as read, while currentBrand compares the whole text to each
// brand name in any letter case; a brand name with one extra letter, an empty text or the fallback
// text matches nothing.
TEST_F(ConfigurationTest, BrandIsMatchedInAnyLetterCase) {
    struct Case {
        const char* text;
        Brand brand;
    } cases[] = {
        {"TAVRO", Brand::Tavro},
        {"tavro", Brand::Tavro},
        {"Tavro", Brand::Tavro},
        {"HALMERIX", Brand::Halmerix},
        {"Halmerix", Brand::Halmerix},
        {"corvanth", Brand::Corvanth},
        {"", Brand::None},
        {"TAVROX", Brand::None},
        {"Media Server", Brand::None},
        {kMissingText, Brand::None},
    };
    // Each case rewrites consumer.ini and reloads it, so nothing carries over from the previous
    // case.
    for (const Case& c : cases) {
        writeConsumerIni(c.text);
        loadBrandName();
        EXPECT_EQ(BrandName(), c.text);
        EXPECT_EQ(currentBrand(), c.brand) << c.text;
        // The traits pointer is null exactly when no brand matched.
        EXPECT_EQ(currentBrandTraits() != nullptr, c.brand != Brand::None) << c.text;
    }
}

TEST_F(ConfigurationTest, MissingConsumerIniLeavesNoBrand) {
    // With no consumer.ini at all, the brand text is the lookup's fallback text, which matches no
    // brand.
    loadBrandName();
    EXPECT_EQ(BrandName(), "Can't find this string");
    EXPECT_EQ(currentBrand(), Brand::None);
    // isBrand(None) is false even though the current brand is None, so None never counts as a
    // match.
    EXPECT_FALSE(isBrand(Brand::None));
}

// Fixed entries of the per-brand traits table; for None, defaultServerName gives an empty string
// rather than a null pointer, which EXPECT_STREQ would report as a mismatch.
TEST_F(ConfigurationTest, BrandTable) {
    const BrandTraits* tavro = brandTraits(Brand::Tavro);
    const BrandTraits* halmerix = brandTraits(Brand::Halmerix);
    const BrandTraits* corvanth = brandTraits(Brand::Corvanth);
    ASSERT_TRUE(tavro && halmerix && corvanth);
    EXPECT_STREQ(defaultServerName(Brand::Tavro), "Tavro Media Server");
    EXPECT_STREQ(defaultServerName(Brand::Halmerix), "Halmerix Media Server");
    EXPECT_STREQ(defaultServerName(Brand::Corvanth), "Media Server");
    EXPECT_STREQ(defaultServerName(Brand::None), "");
    EXPECT_STREQ(tavro->systemPageDefaultName, "TAVRO");
    EXPECT_EQ(tavro->iconId, 128);
    EXPECT_EQ(halmerix->iconId, 181);
    EXPECT_EQ(corvanth->iconId, 204);
    EXPECT_FALSE(tavro->hasDropWindow);
    EXPECT_FALSE(tavro->trayMenuHasShowDropItem);
    EXPECT_EQ(halmerix->dropWindowBitmapId, 182);
    EXPECT_EQ(corvanth->dropWindowBitmapId, 198);
    EXPECT_TRUE(tavro->automaticLiveUpdateCheck);
    EXPECT_FALSE(halmerix->automaticLiveUpdateCheck);
    EXPECT_EQ(tavro->pages.size(), 5u);  // no Internet Radio List
    // ASSERT stops the test here, so the indexed reads below never run past the end of a shorter
    // list.
    ASSERT_EQ(halmerix->pages.size(), 6u);
    EXPECT_EQ(halmerix->pages[3], SheetPage::RadioList);
    EXPECT_EQ(halmerix->pages.front(), SheetPage::SharedFolder);
}

// languageText matches section and key in any letter case and shortens long values: the
// 120-character value comes back as its first 79 characters.
TEST_F(ConfigurationTest, LanguageLookup) {
    const std::string longText(120, 'x');
    writeText(folder() / "language" / "language_configure0.ini",
              "[PropertySheet]\nTitle=Media Server\nMedia_Files_Enable=0\n"
              "[MessageWords]\nInvalid_Message_Words=" +
                  longText + "\n");
    computeConfigurationPaths();
    EXPECT_EQ(languageText("PropertySheet", "Title"), "Media Server");
    EXPECT_EQ(languageText("propertysheet", "TITLE"), "Media Server");
    EXPECT_EQ(languageText("MessageWords", "Invalid_Message_Words"), std::string(79, 'x'));
    // A missing section or key shows the fallback text.
    EXPECT_EQ(languageText("SystemTag", "Tag_Name"), "Can't find this string");
    EXPECT_EQ(languageText("PropertySheet", "Close_Button_Name"), "Can't find this string");
    // languageInt returns the file's value when the key exists (0 here) and the given default
    // otherwise (1 for the missing key).
    EXPECT_EQ(languageInt("PropertySheet", "Media_Files_Enable", 1), 0);
    EXPECT_EQ(languageInt("PropertySheet", "Hide_Server_Error_Popup", 1), 1);

    // A missing language file shows the fallback text too.
    writeText(folder() / "language.ini", "[LanguageSelection]\nLanguage=05\n");
    computeConfigurationPaths();
    EXPECT_EQ(languageText("PropertySheet", "Title"), "Can't find this string");
}

// All of these accessors work on the consumer.ini whose path comes from ConsumerIniPath.
TEST_F(ConfigurationTest, ConsumerIniAccessors) {
    writeConsumerIni("HALMERIX");
    const std::string ini = ConsumerIniPath();

    writeServerExitFlag(true);
    // The exit flag is stored as the text "1" or "0" under [ServerExit].
    EXPECT_EQ(platform::iniReadString(ini, "ServerExit", "ServerExitFlag", "", 80), "1");
    writeServerExitFlag(false);
    EXPECT_EQ(platform::iniReadString(ini, "ServerExit", "ServerExitFlag", "", 80), "0");

    // Selector 1 is the drop window, 2 the main window; others are ignored.
    EXPECT_EQ(windowHideFlag(kDropWindowSelector), 0);
    setWindowHideFlag(kDropWindowSelector, true);
    // Selector 3 is ignored: nothing is written, and reading it gives 0.
    setWindowHideFlag(3, true);
    EXPECT_EQ(windowHideFlag(kDropWindowSelector), 1);
    EXPECT_EQ(windowHideFlag(kMainWindowSelector), 0);
    EXPECT_EQ(windowHideFlag(3), 0);
    EXPECT_EQ(platform::iniReadString(ini, "WindowHideFlag", "DropWindowFlag", "", 80), "1");
    setWindowHideFlag(kDropWindowSelector, false);
    EXPECT_EQ(platform::iniReadString(ini, "WindowHideFlag", "DropWindowFlag", "", 80), "0");

    // On the file as the fixture wrote it, the button reads 1 and the title reads the literal text
    // "NULL".
    EXPECT_EQ(liveUpdateButton(), 1);
    EXPECT_EQ(liveUpdateTitle(), "NULL");
    writeLiveUpdateButton(false);
    EXPECT_EQ(liveUpdateButton(), 0);
    // writeGuiPaths stores the program folder as workdir and the folder joined with "Velloran" as
    // fullpath, both under [GUI].
    writeGuiPaths();
    EXPECT_EQ(platform::iniReadString(ini, "GUI", "workdir", "", 512), folder().string());
    EXPECT_EQ(platform::iniReadString(ini, "GUI", "fullpath", "", 512),
              (folder() / "Velloran").string());

    // The brand line written by the test is still there after the writes.
    loadBrandName();
    EXPECT_EQ(currentBrand(), Brand::Halmerix);
}

}  // namespace
}  // namespace velloran::app
