#include "browser/columns.h"

#include "browser/browse_kind.h"
#include "support/browser_fixture.h"

#include <gtest/gtest.h>

namespace velloran::browser {
namespace {

TEST(ColumnTitles, EachShippedTitleFindsItsOwnSource) {
    const ColumnTitles titles(*testing::englishTexts());
    for (int kind : {kKindMovie, kKindMusic, kKindPhoto}) {
        for (ColumnKey key : displayColumns(kind)) {
            EXPECT_EQ(titles.sourceOf(kind, titles.title(key)), key) << columnKeyName(key);
        }
        EXPECT_EQ(titles.sourceOf(kind, "No such column"), std::nullopt);
    }
    EXPECT_EQ(displayColumns(kKindMovie).size(), 8u);
    EXPECT_EQ(displayColumns(kKindMusic).size(), 10u);
    EXPECT_EQ(displayColumns(kKindPhoto).size(), 8u);
    EXPECT_TRUE(displayColumns(kKindOnline).empty());
}

TEST(ColumnTitles, EqualTitlesTakeTheFirstSourceOfTheTestOrder) {
    // Without a language file every title is the fallback text, and every
    // column shows the title.
    const ColumnTitles missing;
    EXPECT_EQ(missing.sourceOf(kKindMovie, "Can't find this string"), kVideoVideoname);
    EXPECT_EQ(missing.sourceOf(kKindMusic, "Can't find this string"), kAudioTrackname);
    EXPECT_EQ(missing.sourceOf(kKindPhoto, "Can't find this string"), kImageImagename);
    // The video test order puts the bitrate before the total time and the
    // subtitle last; the image order puts the owner before the date.
    ColumnTitles titles;
    titles.setTitle(kVideoTotaltime, "Same");
    titles.setTitle(kVideoBitrate, "Same");
    titles.setTitle(kVideoSubtitle, "Same");
    EXPECT_EQ(titles.sourceOf(kKindMovie, "Same"), kVideoBitrate);
    titles.setTitle(kImageDatecreated, "When");
    titles.setTitle(kImageOwner, "When");
    EXPECT_EQ(titles.sourceOf(kKindPhoto, "When"), kImageOwner);
}

}  // namespace
}  // namespace velloran::browser
