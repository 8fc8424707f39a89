-- The empty catalogue that ships as "ares.dll" (the published file the media
-- server reads). The control panel fills the tables by position, so the order
-- and kind of the columns matter; it creates `subfolderisempty` itself.
CREATE TABLE audio(Title VARCHAR(80), AudioInfo INTEGER, Genre VARCHAR(80), Artist VARCHAR(100), Album VARCHAR(100), ParentDir VARCHAR(256), Filename VARCHAR(768), SharedRoot VARCHAR(256));
CREATE TABLE video(Title VARCHAR(80), VideoInfo INTEGER, VideoClass VARCHAR(80), VideoInfo2 INTEGER, VideoInfo3 INTEGER, ParentDir VARCHAR(256), Filename VARCHAR(768), SharedRoot VARCHAR(256));
CREATE TABLE image(Title VARCHAR(80), ImageInfo1 INTEGER, ImageInfo2 INTEGER, ImageInfo3 INTEGER, ImageClass VARCHAR(100), ParentDir VARCHAR(256), Filename VARCHAR(768), SharedRoot VARCHAR(256));
CREATE TABLE sharedfolder(PathName VARCHAR(256), FullPath VARCHAR(768), FolderFlag INTEGER);
CREATE TABLE subfolder(ParentDir VARCHAR(768), SubFolderName VARCHAR(256), SharedRoot VARCHAR(256));
CREATE TABLE errorinfo(Filename VARCHAR(768), ErrorMessage VARCHAR(256), ParentDir VARCHAR(768), SharedRoot VARCHAR(256));
-- Indexes: lookups and path-prefix ranges by Filename, folder listings by
-- ParentDir (in title order), deletes by SharedRoot, the browser's groups.
CREATE INDEX IF NOT EXISTS audio_filename ON audio(Filename);
CREATE INDEX IF NOT EXISTS audio_parentdir ON audio(ParentDir, Title);
CREATE INDEX IF NOT EXISTS audio_sharedroot ON audio(SharedRoot);
CREATE INDEX IF NOT EXISTS audio_genre ON audio(Genre);
CREATE INDEX IF NOT EXISTS audio_artist ON audio(Artist);
CREATE INDEX IF NOT EXISTS audio_album ON audio(Album);
CREATE INDEX IF NOT EXISTS video_filename ON video(Filename);
CREATE INDEX IF NOT EXISTS video_parentdir ON video(ParentDir, Title);
CREATE INDEX IF NOT EXISTS video_sharedroot ON video(SharedRoot);
CREATE INDEX IF NOT EXISTS image_filename ON image(Filename);
CREATE INDEX IF NOT EXISTS image_parentdir ON image(ParentDir, Title);
CREATE INDEX IF NOT EXISTS image_sharedroot ON image(SharedRoot);
CREATE INDEX IF NOT EXISTS sharedfolder_fullpath ON sharedfolder(FullPath);
CREATE INDEX IF NOT EXISTS subfolder_parentdir ON subfolder(ParentDir, SubFolderName);
CREATE INDEX IF NOT EXISTS subfolder_sharedroot ON subfolder(SharedRoot);
CREATE INDEX IF NOT EXISTS errorinfo_parentdir ON errorinfo(ParentDir);
CREATE INDEX IF NOT EXISTS errorinfo_sharedroot ON errorinfo(SharedRoot);
