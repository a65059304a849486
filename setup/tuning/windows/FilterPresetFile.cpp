/*
 * Reads and writes filter presets in an ini file through the profile string calls. Each preset is
 * one section, with a type key per filter slot and argument keys Arg_<slot>_<argument>. Every
 * operation first runs Check on the path, which opens the file under the kLargestFile limit. For a
 * refused file, Read gives defaults, Write and Delete fail, and Names gives nothing. A missing
 * file is not refused, so writing to it is still tried.
 */
#include "setup/tuning/windows/FilterPresetFile.h"

#include <unistd.h>

#include <cstring>

#include "platform/core/IniFile.h"
#include "platform/core/RegularFile.h"

namespace {
constexpr int kTypeLength = 7;
constexpr int kArgumentLength = 31;
const char* const kTypeKeys[] = {"First", "Second", "Third", "Feedback"};
}  // namespace

// slot must be 0 to 3, the four entries of kTypeKeys.
CString CFilterPresetFile::TypeKey(int slot) { return kTypeKeys[slot]; }

CString CFilterPresetFile::ArgumentKey(int slot, int argument)
{
    CString key;
    // Both numbers are one-based in the key: slot 0, argument 2 gives Arg_1_3.
    key.Format("Arg_%d_%d", slot + 1, argument + 1);
    return key;
}

namespace {
// Why the file at `path` is no preset file, or Fault::None; a missing file is none yet and fine.
CRegularFile::Refusal Check(const CString& path)
{
    CRegularFile::Refusal why;
    const int fd = CRegularFile::Open(path, CFilterPresetFile::kLargestFile, why);
    // Only the check is needed, so the opened descriptor is closed at once.
    if (fd >= 0)
        close(fd);
    else if (why.Missing())
        why = CRegularFile::Refusal{};
    return why;
}
}  // namespace

bool CFilterPresetFile::IsRefused() const { return Check(m_path).fault != CRegularFile::Fault::None; }

CString CFilterPresetFile::RefusalMessage(const char* notDone) const
{
    const CRegularFile::Refusal why = Check(m_path);
    CString message;
    if (why.fault == CRegularFile::Fault::None)
        return message;
    if (why.fault == CRegularFile::Fault::TooLarge)
        message.Format("The filter preset file \"%s\" is far larger than a preset file can be (over %llu bytes); %s.",
                       CRegularFile::ShowableName(m_path).GetString(), kLargestFile, notDone);
    else
        message.Format("The filter preset file \"%s\" cannot be used: %s; %s.",
                       CRegularFile::ShowableName(m_path).GetString(), CRegularFile::Reason(why).GetString(), notDone);
    return message;
}

FilterPresetRecord CFilterPresetFile::Read(const CString& preset, int slot) const
{
    FilterPresetRecord record;
    // A refused file yields the default record: type NONE and four empty arguments.
    if (IsRefused())
        return record;
    char buffer[256];
    GetPrivateProfileString(preset, TypeKey(slot), "NONE", buffer, sizeof buffer, m_path);
    record.type = CString(buffer).Left(kTypeLength);
    for (int i = 0; i < 4; ++i) {
        GetPrivateProfileString(preset, ArgumentKey(slot, i), "", buffer, sizeof buffer, m_path);
        record.args[i] = CString(buffer).Left(kArgumentLength);
    }
    return record;
}

bool CFilterPresetFile::Write(const CString& preset, int slot, const FilterPresetRecord& record) const
{
    if (IsRefused())
        return false;
    bool written = WritePrivateProfileString(preset, TypeKey(slot), record.type, m_path) != 0;
    for (int i = 0; i < 4; ++i)
        written = WritePrivateProfileString(preset, ArgumentKey(slot, i), record.args[i], m_path) && written;
    return written;
}

bool CFilterPresetFile::Delete(const CString& preset) const
{
    // A null key with a null value removes the whole section.
    return !IsRefused() && WritePrivateProfileString(preset, nullptr, nullptr, m_path) != 0;
}

std::vector<CString> CFilterPresetFile::Names() const
{
    std::vector<CString> names;
    if (IsRefused())
        return names;
    const std::shared_ptr<const CIniText> text = ReadIniText(m_path);
    // Sized to the file, so no name is cut or left out.
    std::vector<char> buffer(4096);
    for (;;) {
        const DWORD copied = text->GetSectionNames(buffer.data(), static_cast<DWORD>(buffer.size()));
        // A copy that fills the buffer to within two characters may have been cut, so the buffer
        // grows fourfold (4096, 16384, 65536) and the names are read again.
        if (copied + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 4);
    }
    // Every preset saved has its filters' type keys; a section without one is no preset.
    const auto holdsPreset = [&text](const char* section) {
        constexpr char kAbsent[] = "\x01";
        char value[8];
        for (const char* typeKey : kTypeKeys) {
            // The default is a value no stored type is expected to hold, so any type key present,
            // even an empty one, marks the section as a preset.
            text->GetString(section, typeKey, kAbsent, value, sizeof value);
            if (std::strcmp(value, kAbsent) != 0)
                return true;
        }
        return false;
    };
    // The names come as null-terminated strings, with an empty string ending the list.
    for (const char* name = buffer.data(); *name; name += std::strlen(name) + 1)
        if (holdsPreset(name))
            names.emplace_back(name);
    return names;
}

bool CFilterPresetFile::IsValidName(const CString& name)
{
    if (name.IsEmpty())
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        // A bracket or line break would end or split the section header line.
        if (c == '[' || c == ']' || c == '\r' || c == '\n')
            return false;
    }
    return true;
}
