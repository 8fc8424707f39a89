// The About page and dialog per brand: TAVRO's nineteen language texts, the
// fixed content of the others with the version line.
#include <QLabel>

#include <gtest/gtest.h>

#include "app/configuration.h"
#include "ui/shell/about_content.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/about_page.h"
#include "ui/support/ui_program_folder.h"

namespace velloran::ui {
namespace {

// Only the first and last of the nineteen texts and the two titles are written to the language
// file here. The loop still requires every label from aboutText0 to aboutText18 to exist and be
// non-empty, so the middle texts come from language text this test does not set.
TEST(About, TavroShowsItsNineteenLanguageTextsInOrder) {
    uitest::UiProgramFolder folder("TAVRO");
    folder.setLanguageText("AboutPage", "Tavro_Words0", "Titel");
    folder.setLanguageText("AboutPage", "Tavro_Word18", "Ende");
    folder.setLanguageText("AboutPage", "Tag_Name", "Info");
    folder.setLanguageText("AboutDlg", "Dlg_Tittle", "Über Tavro");
    AboutPage page(*app::currentBrandTraits());
    EXPECT_EQ(page.windowTitle(), "Info");
    for (int i = 0; i < 19; ++i) {
        auto* label = page.findChild<QLabel*>(QStringLiteral("aboutText%1").arg(i));
        ASSERT_TRUE(label) << i;
        EXPECT_FALSE(label->text().isEmpty()) << i;
    }
    EXPECT_EQ(page.findChild<QLabel*>("aboutText0")->text(), "Titel");
    EXPECT_EQ(page.findChild<QLabel*>("aboutText18")->text(), "Ende");
    EXPECT_TRUE(page.findChild<QLabel*>("aboutPicture"));  // the page has a picture

    // The dialog shows the same texts as the page, but takes its title from the AboutDlg section
    // instead of AboutPage.
    AboutDialog dialog(*app::currentBrandTraits());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Über Tavro"));
    EXPECT_EQ(dialog.findChild<QLabel*>("aboutText18")->text(), "Ende");
    EXPECT_FALSE(dialog.findChild<QLabel*>("aboutPicture"));  // the dialog has none
}

// For these brands, aboutTexts gives exactly three lines. The second is the fixed version line,
// and the first must hold the brand name in title case, e.g. "HALMERIX" becomes "H" + "almerix" =
// "Halmerix". Both windows are titled "About", and only the page has the picture.
TEST(About, HalmerixAndCorvanthShowTheirFixedContentWithTheVersion) {
    for (const char* brand : {"HALMERIX", "CORVANTH"}) {
        uitest::UiProgramFolder folder(brand);
        const QStringList texts = aboutTexts(*app::currentBrandTraits());
        ASSERT_EQ(texts.size(), 3);
        EXPECT_EQ(texts[1], "Media Server Version 1.04");
        EXPECT_TRUE(texts[0].contains(QString::fromLatin1(brand).left(1) +
                                      QString::fromLatin1(brand).mid(1).toLower()))
            << texts[0].toStdString();
        AboutPage page(*app::currentBrandTraits());
        EXPECT_EQ(page.windowTitle(), "About");
        AboutDialog dialog(*app::currentBrandTraits());
        EXPECT_EQ(dialog.windowTitle(), "About");
        EXPECT_TRUE(page.findChild<QLabel*>("aboutPicture"));
    }
}

}  // namespace
}  // namespace velloran::ui
