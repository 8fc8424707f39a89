// The kind of a media tree item: the kind of its root.
#pragma once

namespace velloran::browser {

enum BrowseKind : int {
    kKindNone = 0,
    kKindMovie = 1,   // table video
    kKindMusic = 2,   // table audio
    kKindPhoto = 3,   // table image
    kKindOnline = 4,  // no table
};

}  // namespace velloran::browser
