// The queries of the media tree and of the file list. Every value is bound
// (?1, ?2, ...); folder conditions match by path prefix, letter case included.
#pragma once

namespace velloran::browser::queries {

// --- Content tests ---------------------------------------------------------
// ?1, ?2: the folder's prefix range (the folder and every folder below it).
inline constexpr char kFolderHasVideo[] =
    "select count(*) from subfolderisempty where SubfolderPath >= ?1 and SubfolderPath < ?2 "
    "and VideoType=1;";
inline constexpr char kFolderHasAudio[] =
    "select count(*) from subfolderisempty where SubfolderPath >= ?1 and SubfolderPath < ?2 "
    "and AudioType=1;";
inline constexpr char kFolderHasImage[] =
    "select count(*) from subfolderisempty where SubfolderPath >= ?1 and SubfolderPath < ?2 "
    "and ImageType=1;";
inline constexpr char kAnyArtist[] = "select artist from audio limit 0, 1";
inline constexpr char kAnyAlbum[] = "select album from audio limit 0, 1";
inline constexpr char kAnyGenre[] = "select genre from audio limit 0, 1";
// ?1, ?2: the two playlist patterns below.
inline constexpr char kCountPlaylists[] =
    "select count(*) from audio where (filename like ?1) or (filename like ?2)";
inline constexpr char kM3uPattern[] = "%.m3u";
inline constexpr char kPlsPattern[] = "%.pls";

// --- Tree fills ------------------------------------------------------------
inline constexpr char kSharedFolders[] = "select * from sharedfolder order by PathName;";
// ?1: the parent folder, with its trailing separator.
inline constexpr char kSubfolders[] =
    "select SubFolderName FROM subfolder WHERE ParentDir=?1 order by SubFolderName";
// Groups are formed without regard to letter case ("Others" from the name and
// "others" from a tag are one group); the stored values stay as they are, and
// a group shows its smallest spelling ("Others" before "others").
inline constexpr char kGenres[] =
    "select min(genre) from audio group by genre collate nocase order by 1";
inline constexpr char kArtists[] =
    "select min(artist) from audio group by artist collate nocase order by 1";
inline constexpr char kAlbums[] =
    "select min(album) from audio group by album collate nocase order by 1";
// ?1, ?2: kM3uPattern, kPlsPattern.
inline constexpr char kPlaylists[] =
    "select filename from audio where (filename like ?1) or (filename like ?2)  order by title";

// --- List fills ------------------------------------------------------------
inline constexpr char kAllVideos[] = "select filename from video order by title";
inline constexpr char kAllTracks[] =
    "select filename from audio where filename not like '%.m3u' and filename not like '%.pls' "
    "order by title";
inline constexpr char kAllPhotos[] = "select filename from image order by title";
// ?1: the folder, with its trailing separator.
inline constexpr char kVideosInFolder[] =
    "select filename from video where ParentDir=?1 order by title";
inline constexpr char kPhotosInFolder[] =
    "select filename from image where ParentDir=?1 order by title";
inline constexpr char kTracksInFolder[] =
    "select filename from audio where ParentDir=?1 and filename not like '%.m3u' and filename "
    "not like '%.pls' order by title;";
// ?1: the group's value, as the tree shows it; matched as the groups are
// formed, without regard to letter case.
inline constexpr char kTracksOfGenre[] =
    "select filename from audio where Genre=?1 collate nocase and filename not like '%.m3u' and "
    "filename not "
    "like '%.pls' order by title";
inline constexpr char kTracksOfArtist[] =
    "select filename from audio where Artist=?1 collate nocase and filename not like '%.m3u' and "
    "filename not "
    "like '%.pls' order by title";
inline constexpr char kTracksOfAlbum[] =
    "select filename from audio where Album=?1 collate nocase and filename not like '%.m3u' and "
    "filename not "
    "like '%.pls' order by title";

}  // namespace velloran::browser::queries
