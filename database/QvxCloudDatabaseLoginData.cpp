/*
 * Holds two login sets, each with host, URL, user and password: the one under the SyteLine keys
 * and the one under the Cloud keys. Both sets are kept in one scrambled profile entry. keyMap maps
 * each profile key name to the address of this object's own member, so loading and saving reach
 * members by name. Each object therefore builds its own map, and copying moves only the eight
 * strings. Saving scrambles every key and value, joins them in a fixed order and narrows the
 * profile file before writing. Loading splits the entry and writes each value through the map.
 */
#include "QvxCloudDatabaseLoginData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Scramblers.h"
#include "platform/core/Profile.h"
#include "platform/core/SpecialFolders.h"

namespace {

constexpr const char* kSection = "QVXDATABASE";
// The whole login set is one entry of this section; the pairs inside it are split by '~' and '^'.
constexpr const char* kEntry = "kvclid";
// The order in which the values are saved.
constexpr const char* kSaveOrder[] = {"CloudHost",    "CloudUrl",    "CloudUser",    "CloudPW",
                                      "SyteLineHost", "SyteLineUrl", "SyteLineUser", "SyteLinePW"};

// Creates the profile readable by its user alone, or narrows an existing one. Only a regular
// file: opening a pipe at the name would wait for a reader, and a device is not ours to narrow.
bool RestrictProfileToOwner()
{
    AfxCreateFolders(AfxGetConfigFolder());
    const CString path = AfxGetProfilePath();
    struct stat info {};
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode))
        return false;  // looked at first: opening a device can act on it
    // O_CREAT with 0600 makes a new file owner-only; an existing file keeps its mode until the
    // fchmod below. O_NONBLOCK keeps the open from waiting if the name is a pipe by now.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Checked again on the opened descriptor, since the name may point elsewhere than what stat
    // saw.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

CQvxCloudDatabaseLoginData::CQvxCloudDatabaseLoginData()
    : erpHost("erp.quorvex.local"),
      erpUrl("http://erp.quorvex.local/IDORequestService/IDOWebservice.asmx"),
      erpUser("korvane_ido"),
      erpPassword("Pl@k$rime"),
      cloudHost("cloud.quorvex.com"),
      cloudUrl("https://cloud.quorvex.com/7C41D0A9E35B2F86/"),
      cloudUser("korvane"),
      cloudPassword("lornwexcabtip")
{
    // keyMap holds addresses inside this object, so it is filled after the members exist.
    BuildKeyMap();
}

CQvxCloudDatabaseLoginData::CQvxCloudDatabaseLoginData(const CQvxCloudDatabaseLoginData& other)
{
    // Built before copying: other's map points into other, so it cannot be copied.
    BuildKeyMap();
    CopyFrom(other);
}

CQvxCloudDatabaseLoginData& CQvxCloudDatabaseLoginData::operator=(const CQvxCloudDatabaseLoginData& other)
{
    // keyMap already points at this object's members and is left as it is.
    CopyFrom(other);
    return *this;
}

void CQvxCloudDatabaseLoginData::BuildKeyMap()
{
    keyMap.RemoveAll();
    keyMap.SetAt("SyteLineHost", &erpHost);
    keyMap.SetAt("SyteLineUrl", &erpUrl);
    keyMap.SetAt("SyteLineUser", &erpUser);
    keyMap.SetAt("SyteLinePW", &erpPassword);
    keyMap.SetAt("CloudHost", &cloudHost);
    keyMap.SetAt("CloudUrl", &cloudUrl);
    keyMap.SetAt("CloudUser", &cloudUser);
    keyMap.SetAt("CloudPW", &cloudPassword);
}

void CQvxCloudDatabaseLoginData::CopyFrom(const CQvxCloudDatabaseLoginData& other)
{
    if (this == &other)
        return;
    erpHost = other.erpHost;
    erpUrl = other.erpUrl;
    erpUser = other.erpUser;
    erpPassword = other.erpPassword;
    cloudHost = other.cloudHost;
    cloudUrl = other.cloudUrl;
    cloudUser = other.cloudUser;
    cloudPassword = other.cloudPassword;
}

BOOL CQvxCloudDatabaseLoginData::LoadFromProfile(CQvxCloudDatabaseLoginData& loginData)
{
    // With no entry the text is empty: the first Tokenize ends the loop, returns TRUE and leaves
    // every member unchanged.
    const CString text = AfxGetProfileString(kSection, kEntry, "");
    int start = 0;
    for (;;) {
        // Tokenize gives the next non-empty piece between tildes and sets start to -1 once none is
        // left.
        const CString piece = text.Tokenize("~", start);
        if (start < 0)
            return TRUE;
        const int caret = piece.Find('^');
        // A failure here returns at once; members set from earlier pieces keep their new values. A
        // key that comes twice ends with its last value.
        if (caret < 0)
            return FALSE;
        CString key;
        CString value;
        if (!UnscrambleString(kScrambleSeed, piece.Left(caret), key) ||
            !UnscrambleString(kScrambleSeed, piece.Mid(caret + 1), value))
            return FALSE;
        void* member = nullptr;
        // A key name not in the map fails the load.
        if (!loginData.keyMap.Lookup(key, member))
            return FALSE;
        *static_cast<CString*>(member) = value;
    }
}

BOOL CQvxCloudDatabaseLoginData::SaveToProfile(const CQvxCloudDatabaseLoginData& loginData)
{
    CString text;
    // kSaveOrder fixes the order of the pairs, so the same data always gives the same text.
    for (const char* key : kSaveOrder) {
        void* member = nullptr;
        CString scrambledKey;
        CString scrambledValue;
        if (!loginData.keyMap.Lookup(key, member) || !ScrambleString(kScrambleSeed, key, scrambledKey) ||
            !ScrambleString(kScrambleSeed, *static_cast<CString*>(member), scrambledValue))
            return FALSE;
        text += scrambledKey + "^" + scrambledValue + "~";
    }
    // Nothing is written when the file cannot be created or narrowed.
    if (!RestrictProfileToOwner())
        return FALSE;
    return AfxWriteProfileString(kSection, kEntry, text);
}
