// libFuzzer target for the three readers of scrambled data: any bytes read as
// a scrambled string (a two-byte seed, then the text), as a firmware update
// file unscrambled on disk with the update files' seed, and as the stored
// logins of the database services in the profile. Checked: no crash, no hang;
// a string refused leaves an empty output and one accepted scrambles back to
// itself (less an odd last symbol, which the reader passes over); a file
// unscrambles to as many bytes, which scramble back to the file; logins that
// load save and load again to the same values.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "database/QvxCloudDatabaseLoginData.h"
#include "firmware/SerialFlashProgrammerScript.h"
#include "foundation/Scramblers.h"
#include "platform/core/Profile.h"
#include "testing/FuzzInputFile.h"

namespace {

void CheckString(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    int seed = 0;
    std::memcpy(&seed, data, 2);
    const CString text(std::string(reinterpret_cast<const char*>(data) + 2, size - 2).c_str());
    CString plain;
    if (!UnscrambleString(seed, text, plain)) {
        if (!plain.IsEmpty())
            std::abort();
        return;
    }
    CString again;
    if (!ScrambleString(seed, plain, again) || again != text.Left(text.GetLength() & ~1))
        std::abort();
}

std::string Contents(const std::string& path)
{
    std::string bytes;
    CFile in;
    if (!in.Open(path.c_str(), CFile::modeRead))
        std::abort();
    char chunk[4096];
    for (UINT got; (got = in.Read(chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, got);
    return bytes;
}

// As the customer's firmware window unpacks an update file before reading it.
void CheckUpdateFile(const uint8_t* data, size_t size)
{
    // The outputs replace their files by a rename, so they are real files (in memory).
    static FuzzInputFile scrambled;
    static const FuzzScratchFile plain("UnscrambleFuzz.plain");
    static const FuzzScratchFile again("UnscrambleFuzz.again");
    constexpr int kSeed = CSerialFlashProgrammerScript::kUpdateFileSeed;
    if (!ScrambleFile(scrambled.Put(data, size), plain.Path().c_str(), kSeed, 0, size_t{1} << 20))
        std::abort();
    if (Contents(plain.Path()).size() != size)
        std::abort();
    if (!ScrambleFile(plain.Path().c_str(), again.Path().c_str(), kSeed, 1, size_t{1} << 20) ||
        Contents(again.Path()) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
}

bool SameLogins(const CQvxCloudDatabaseLoginData& a, const CQvxCloudDatabaseLoginData& b)
{
    return a.erpHost == b.erpHost && a.erpUrl == b.erpUrl && a.erpUser == b.erpUser &&
           a.erpPassword == b.erpPassword && a.cloudHost == b.cloudHost && a.cloudUrl == b.cloudUrl &&
           a.cloudUser == b.cloudUser && a.cloudPassword == b.cloudPassword;
}

// The profile entry holds one line: the input up to its first line break or zero byte.
void CheckStoredLogins(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data),
                           std::find_if(data, data + size, [](uint8_t c) { return c == 0 || c == '\n' || c == '\r'; }) -
                               data);
    if (!AfxWriteProfileString("QVXDATABASE", "kvclid", text.c_str()))
        std::abort();
    CQvxCloudDatabaseLoginData loaded;
    if (!CQvxCloudDatabaseLoginData::LoadFromProfile(loaded))
        return;
    if (!CQvxCloudDatabaseLoginData::SaveToProfile(loaded))
        std::abort();
    CQvxCloudDatabaseLoginData again;
    again.erpHost = again.cloudHost = "not loaded";
    if (!CQvxCloudDatabaseLoginData::LoadFromProfile(again) || !SameLogins(loaded, again))
        std::abort();
}

// The profile in a folder of its own in memory, removed at exit.
struct ProfileFolder {
    ProfileFolder() : path("/dev/shm/kvfuzz-unscramble." + std::to_string(getpid()))
    {
        setenv("KORVANE_HOME", path.c_str(), 1);
    }
    ~ProfileFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ProfileFolder profile;
    CheckString(data, size);
    CheckUpdateFile(data, size);
    CheckStoredLogins(data, size);
    return 0;
}
