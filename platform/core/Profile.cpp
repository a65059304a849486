/*
 * Keeps the application's settings as sections and entries in one INI file in the config folder,
 * read and written through the private-profile calls. Every call works the path out again through
 * AfxGetProfilePath, which through AfxGetConfigFolder also creates the folder when it is missing,
 * so nothing has to be set up before the first read or write. Binary values pass through
 * hexadecimal text. The registry key is only stored and returned under its own mutex; the profile
 * path shown here does not depend on it.
 */
#include "Profile.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "IniFile.h"
#include "SpecialFolders.h"

namespace {
std::mutex g_keyMutex;
CString g_registryKey;

CString ReadRaw(const char* section, const char* entry, const char* defaultValue)
{
    CString value;
    const CString path = AfxGetProfilePath();
    // The buffer grows from 256 to 1024, 4096 and so on until the value fits, because a result
    // that fills the buffer to its last character may be cut off. Example: a 300-character value
    // gives n = 255 at size 256, then n = 300 at 1024, which is returned.
    for (DWORD size = 256;; size *= 4) {
        const DWORD n = GetPrivateProfileString(section, entry, defaultValue, value.GetBuffer(static_cast<int>(size)),
                                                size, path);
        value.ReleaseBuffer(static_cast<int>(n));
        if (n + 1 < size)
            return value;
    }
}
}  // namespace

void AfxSetRegistryKey(const char* key)
{
    std::lock_guard<std::mutex> guard(g_keyMutex);
    g_registryKey = key;
}

CString AfxGetRegistryKey()
{
    std::lock_guard<std::mutex> guard(g_keyMutex);
    return g_registryKey;
}

CString AfxGetProfilePath() { return AfxGetConfigFolder() + "/profile.ini"; }

CString AfxGetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    return ReadRaw(section, entry, defaultValue ? defaultValue : "");
}

UINT AfxGetProfileInt(const char* section, const char* entry, int defaultValue)
{
    return GetPrivateProfileInt(section, entry, defaultValue, AfxGetProfilePath());
}

BOOL AfxWriteProfileString(const char* section, const char* entry, const char* value)
{
    return WritePrivateProfileString(section, entry, value, AfxGetProfilePath());
}

BOOL AfxWriteProfileInt(const char* section, const char* entry, int value)
{
    CString text;
    text.Format("%d", value);
    return AfxWriteProfileString(section, entry, text);
}

BOOL AfxWriteProfileInts(const char* section, const std::vector<std::pair<std::string, int>>& entries)
{
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(entries.size());
    for (const auto& [entry, value] : entries)
        texts.emplace_back(entry, std::to_string(value));
    return WritePrivateProfileStrings(section, texts, AfxGetProfilePath());
}

std::shared_ptr<const CIniText> AfxGetProfileText() { return ReadIniText(AfxGetProfilePath()); }

BOOL AfxGetProfileBinary(const char* section, const char* entry, BYTE** data, UINT* bytes)
{
    *data = nullptr;
    *bytes = 0;
    // Each byte takes two hex digits: "0AFF" gives {0x0A, 0xFF}. Empty or odd-length text fails
    // with *data null and *bytes 0. The caller owns the array and frees it with delete[].
    const CString hex = ReadRaw(section, entry, "");
    if (hex.IsEmpty() || hex.GetLength() % 2 != 0)
        return FALSE;
    const UINT count = static_cast<UINT>(hex.GetLength() / 2);
    auto* out = new BYTE[count];
    for (UINT i = 0; i < count; ++i) {
        char pair[3] = {hex[static_cast<int>(2 * i)], hex[static_cast<int>(2 * i + 1)], '\0'};
        char* end = nullptr;
        out[i] = static_cast<BYTE>(std::strtoul(pair, &end, 16));
        if (end != pair + 2) {
            delete[] out;
            return FALSE;
        }
    }
    *data = out;
    *bytes = count;
    return TRUE;
}

BOOL AfxWriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes)
{
    CString hex;
    for (UINT i = 0; i < bytes; ++i)
        hex.AppendFormat("%02X", data[i]);
    return AfxWriteProfileString(section, entry, hex);
}
