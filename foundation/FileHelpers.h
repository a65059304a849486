// Path, file and folder helpers. Paths use "/"; a "\" from a file or a script
// is taken as a separator too.
#pragma once

#include <cstdio>
#include <functional>

#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/String.h"

CString GetFileNameFromPath(const CString& path, BOOL withExtension);
// The folder part with its trailing separator.
CString GetFolderFromPath(const CString& path);
// The extension with its dot.
CString GetFileExtension(const CString& path);

// Text read whole (a table, a command's output) stays far below this; a larger file is none.
constexpr ULONGLONG kLargestTextFile = 64ULL << 20;
// Appends the file's text (CR LF read as LF); 0 when it is no regular file within the bound
// or cannot be read, whyNot (when given) then saying why as a phrase.
int ReadTextFile(const char* path, CString& text, CString* whyNot = nullptr);
// Replaces the file with the text, written with CR LF; 0 when it cannot be written, whyNot
// (when given) then saying why as a phrase.
int WriteTextFile(const char* path, const CString& text, CString* whyNot = nullptr);
// Replaces the file with the bytes as they are (extraFlags: further CFile open flags); 0 when
// they cannot be written, whyNot (when given) then saying why as a phrase.
int WriteWholeFile(const char* path, const CString& bytes, UINT extraFlags = 0, CString* whyNot = nullptr);
// Replaces the file with what `store` writes into an archive on it; 0 when it cannot be written
// or `store` throws (the file then left as it was), whyNot (when given) saying why as a phrase.
int WriteArchiveFile(const char* path, const std::function<void(CArchive&)>& store, CString* whyNot = nullptr);

// Storing: the file's name, its length (64-bit) and its bytes. Loading: the
// file is made in folder (name appended when asked, stripped of any folder
// part) when its length is within the limit; a longer one is skipped and the
// result is 0. A truncated archive throws CArchiveException and leaves no file.
int SerializeFileInArchive(CArchive& ar, const CString& path, BOOL appendName, CString* outputName,
                           ULONGLONG limit);

int FileExists(const char* path);
int GetFileStatus(const char* path, CFileStatus& status);
// The stream's length, its position kept; -1 on failure or above 2 GiB.
int GetStreamSize(FILE* stream);
// -1 when it is no regular file or cannot be opened.
int GetFileSizeByName(const char* path);
// Deletes the folder with everything in it; symbolic links are removed, not followed.
void DeleteFolderTree(const CString& folder);
