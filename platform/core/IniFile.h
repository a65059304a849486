// INI files with the original platform's rules: section and key names are
// case-insensitive, values are trimmed and lose one pair of enclosing quotes,
// a missing key yields the caller's default, and files are written with CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IniText.h"
#include "WinTypes.h"

// The largest INI file read. No settings file comes near it; the bound keeps /dev/zero or a
// runaway file at the name from filling memory. A larger file is refused like a pipe or device.
constexpr size_t kLargestIniFile = 16 * 1024 * 1024;

// A settings file (the profile, the user's settings) that is no regular file within the bound
// or cannot be read reads as empty, so defaults serve, and is never written: the user is told
// once, naming the file and the reason, until it reads again.
inline constexpr const char* kSettingsFileLeftAlone = "Default settings are used, and the file is left as it is.";
// A refusal the caller told already (the start's check of the settings files) is not told again.
void NoteSettingsFileRefusalTold(const char* fileName);

// The file's text as the functions below read it, parsed once while the file
// stays the same: a reader of many keys asks it instead of naming the file
// each time. A file that is missing or cannot be read gives an empty text.
std::shared_ptr<const CIniText> ReadIniText(const char* fileName);

// With section null: all section names; with key null: all keys of the section;
// both as NUL-separated lists ending in a double NUL. Returns the characters copied.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                              DWORD outSize, const char* fileName);
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
// Key null deletes the section; value null deletes the key. A write that
// would leave the file's bytes as they are leaves the file alone.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);
// Several keys of one section set with one read and at most one write of the file.
BOOL WritePrivateProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& entries,
                                const char* fileName);
// "key=value" entries, NUL-separated and ending in a double NUL.
DWORD GetPrivateProfileSection(const char* section, char* out, DWORD outSize, const char* fileName);
// Replaces a section's entries with "key=value" entries given as a NUL-separated list.
BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName);
DWORD GetPrivateProfileSectionNames(char* out, DWORD outSize, const char* fileName);
// Many edits of the file's text at once, written with at most one replacement of the file;
// `edit` returns false to write nothing. FALSE when the file cannot be read or written.
BOOL EditPrivateProfile(const char* fileName, const std::function<bool(CIniText&)>& edit);
