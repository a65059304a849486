// The application profile: what the original kept in the registry, kept in
// "profile.ini" in the config folder. Sections and entries as the program names them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IniText.h"
#include "String.h"

void AfxSetRegistryKey(const char* key);
CString AfxGetRegistryKey();
CString AfxGetProfilePath();
CString AfxGetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
UINT AfxGetProfileInt(const char* section, const char* entry, int defaultValue);
BOOL AfxWriteProfileString(const char* section, const char* entry, const char* value);
BOOL AfxWriteProfileInt(const char* section, const char* entry, int value);
// Several entries of one section in one write of the profile.
BOOL AfxWriteProfileInts(const char* section, const std::vector<std::pair<std::string, int>>& entries);
// The profile's text, for a reader of many entries: the file is looked at once.
std::shared_ptr<const CIniText> AfxGetProfileText();
// Binary values are kept as hexadecimal text.
BOOL AfxGetProfileBinary(const char* section, const char* entry, BYTE** data, UINT* bytes);
BOOL AfxWriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes);
