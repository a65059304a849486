/*
 * Loads the parts list from an INI file into part records and processor records, and writes the
 * part sections back. ReadPartsList empties both maps, then walks every section name in file
 * order. The general section sets only the file-select flag. A section whose first three
 * characters match the processor prefix becomes a processor record, keyed by the rest of its name,
 * and every other section becomes a part record. WritePartsList hands WriteParts to
 * EditPrivateProfile, which sets each part's keys in sorted part order, and m_error carries the
 * reason for any refusal.
 */
#include "firmware/MapPartNumToFirmwareProgramPartData.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/IniFile.h"

// Defined outside the anonymous namespace and declared extern in the header, so other files share
// this one object; KernelPath puts it between the program folder and the kernel's file name.
const char* const kFactoryKernelFolder = "FactoryFlashUpdateSupportFiles";

namespace {

const char* const kGeneralSection = "General Settings";
// Compared case-insensitively with the first three characters of a section name, so a section
// "TI/X" names processor "X".
const char* const kProcessorPrefix = "TI/";
// The CPU keys tried, in this order, both when reading and when writing a part.
constexpr int kCpus[] = {kCpu1, kCpu2, kCpuCm};
// The parts list of a factory easily outgrows a small buffer of section names.
constexpr DWORD kSectionNamesSize = 1 << 20;
// Room for a value of up to 1000 characters plus its terminator; GetPrivateProfileString cuts a
// longer value short.
constexpr DWORD kValueSize = 1001;

// GetPrivateProfileString copies the fallback into the buffer when the key or section is absent,
// so the fallback comes back in that case.
CString ReadValue(const CString& path, const char* section, const char* key, const char* fallback)
{
    std::vector<char> buffer(kValueSize);
    GetPrivateProfileString(section, key, fallback, buffer.data(), kValueSize, path);
    return buffer.data();
}

// The buffer holds names each ended by a NUL, with an empty name at the end; the loop steps past
// each name and its NUL and stops at the returned length or the empty name. For "A\0BC\0\0" it
// yields A, then BC, as at moves from 0 to 2 to 5.
std::vector<CString> SectionNames(const CString& path)
{
    std::vector<char> buffer(kSectionNamesSize);
    const DWORD length = GetPrivateProfileSectionNames(buffer.data(), kSectionNamesSize, path);
    std::vector<CString> names;
    for (DWORD at = 0; at < length && buffer[at];) {
        const CString name = buffer.data() + at;
        names.push_back(name);
        at += static_cast<DWORD>(name.GetLength()) + 1;
    }
    return names;
}

// An empty path is refused before the filesystem call. Errors come back through error, not as
// exceptions, and count as absent, as does a directory.
bool FileExists(const CString& path)
{
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_regular_file(path.GetString(), error);
}

// -1 marks a size that cannot be read; the error_code overload keeps any exception from escaping.
long long FileSize(const CString& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path.GetString(), error);
    return error ? -1 : static_cast<long long>(size);
}

// Kernel 1 carries no number in its key: kernel 1 gives KERNEL_ plus the CPU name, and kernel 2
// gives KERNEL2_ plus the CPU name.
CString KernelKeyName(int kernelNumber, int cpu)
{
    CString key = "KERNEL";
    if (kernelNumber > 1)
        key.AppendFormat("%d", kernelNumber);
    return key + "_" + FirmwareCpuName(cpu);
}

}  // namespace

std::vector<CString> CMapPartNumToFirmwareProgramPartData::GetSortedPartNumbers() const
{
    std::vector<CString> numbers = GetNames();
    // Sorted with the case-sensitive Compare, which fixes the order in which WriteParts writes the
    // parts.
    std::sort(numbers.begin(), numbers.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    return numbers;
}

CString CMapPartNumToFirmwareProgramPartData::KernelPath(const CString& programFolder, const CString& kernelName)
{
    CString folder = programFolder;
    // A slash is added only to a non-empty folder that lacks one, so "C:/prog" and "C:/prog/" give
    // the same path; an empty folder gives a path relative to the current folder.
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    return folder + kFactoryKernelFolder + "/" + kernelName;
}

long long CMapPartNumToFirmwareProgramPartData::GetTotalFileSize(const CFirmwareProgramPartData& part,
                                                                 const CString& programFolder) const
{
    long long kernels = 0;
    // A part whose processor is not in the map counts no kernel files.
    if (const CFirmwareProgramProcessorData* processor = m_processors.Find(part.m_processorName)) {
        for (auto [key, name] : processor->m_kernels) {
            const long long size = FileSize(KernelPath(programFolder, name));
            if (size < 0) {
                kernels = -1;
                break;
            }
            kernels += size;
        }
    }
    long long firmware = 0;
    // Only the selected CPUs' firmware files are counted.
    for (int cpu : part.m_selectedCpus) {
        const long long size = FileSize(part.GetFirmwareFile(cpu));
        if (size < 0) {
            firmware = -1;
            break;
        }
        firmware += size;
    }
    return kernels + firmware;
}

bool CMapPartNumToFirmwareProgramPartData::ReadPartsList(const CString& path)
{
    m_error.Empty();
    // Both maps are emptied first, so a second read never mixes in records from an earlier list.
    DeleteAll();
    m_processors.DeleteAll();
    if (!FileExists(path)) {
        m_error.Format("ERROR: Could not find ini file \"%s\".", path.GetString());
        return false;
    }
    // An empty name list stands for both an unreadable file and a file with no sections.
    const std::vector<CString> sections = SectionNames(path);
    if (sections.empty()) {
        m_error.Format("ERROR: Invalid ini file \"%s\".", path.GetString());
        return false;
    }
    // Only YES, in any case, turns file selection on; the fallback "false" and any other text turn
    // it off.
    m_allowFileSelect = ReadValue(path, kGeneralSection, "ALLOW_FILE_SELECT", "false").CompareNoCase("YES") == 0;
    for (const CString& section : sections) {
        if (section.CompareNoCase(kGeneralSection) == 0)
            continue;
        // A part may name a processor whose section comes later in the file, because only
        // WriteParts looks the processor up.
        const bool ok = section.Left(3).CompareNoCase(kProcessorPrefix) == 0 ? ReadProcessor(path, section)
                                                                              : ReadPart(path, section);
        // ReadProcessor always returns true, so only ReadPart can stop this loop.
        if (!ok)
            return false;
    }
    return true;
}

bool CMapPartNumToFirmwareProgramPartData::ReadProcessor(const CString& path, const CString& section)
{
    // A repeated section of the same processor name updates the same record.
    CFirmwareProgramProcessorData* processor = m_processors.GetOrCreate(section.Mid(3));
    // atoi yields 0 for text that is not a number.
    processor->m_specialFlags = atoi(ReadValue(path, section, "SPECIAL_FLAGS", "0"));
    processor->m_libraryPath = ReadValue(path, section, "DRIVER_DLL", "");
    // Kernels 1 and 2 are tried for each CPU; a key that is empty or absent leaves that kernel out
    // of m_kernels.
    for (int kernel : {1, 2}) {
        for (int cpu : kCpus) {
            const CString name = ReadValue(path, section, KernelKeyName(kernel, cpu), "");
            if (!name.IsEmpty())
                processor->m_kernels[CFirmwareProgramProcessorData::KernelKey(kernel, cpu)] = name;
        }
    }
    return true;
}

bool CMapPartNumToFirmwareProgramPartData::ReadPart(const CString& path, const CString& section)
{
    CFirmwareProgramPartData* part = GetOrCreatePart(section);
    part->m_processorName = ReadValue(path, section, "PROCESSOR_TYPE", "");
    for (int cpu : kCpus) {
        CString value = ReadValue(path, section, FirmwareCpuName(cpu), "");
        // Trimming keeps leading blanks from hiding the mark; an entry that is blank or absent
        // leaves that CPU untouched.
        value.Trim();
        if (value.IsEmpty())
            continue;
        const char mark = value.GetAt(0);
        if (mark != '+' && mark != '-') {
            m_error.Format("ERROR: + or - expected in [%s] %s.", section.GetString(), FirmwareCpuName(cpu).GetString());
            return false;
        }
        part->SetSelected(cpu, mark == '+');
        CString file = value.Mid(1);
        file.Trim();
        // For a file that is not on disk, the record shows kPleaseSelectFile in its place and
        // keeps the given name in m_missingFiles.
        if (FileExists(file)) {
            part->SetFirmwareFile(cpu, file);
        } else {
            part->m_firmwareFiles[cpu] = kPleaseSelectFile;
            part->m_missingFiles[cpu] = file;
        }
    }
    return true;
}

bool CMapPartNumToFirmwareProgramPartData::WritePartsList(const CString& path)
{
    m_error.Empty();
    if (!FileExists(path)) {
        m_error.Format("ERROR: Could not find ini file \"%s\".", path.GetString());
        return false;
    }
    // Every key is set in the list's text, which then replaces the list at once through the
    // file replacement: a copy at a name known beforehand could be a link that another user
    // of the folder planted, and the list would be written into the file it names.
    const BOOL saved = EditPrivateProfile(path, [&](CIniText& text) { return WriteParts(text); });
    if (!m_error.IsEmpty())
        return false;  // a part refused, and said why: nothing was written
    // The write failed without any part refusing, so this message is the only reason given.
    if (!saved)
        m_error.Format("File write error for ini file \"%s\".", path.GetString());
    return saved != FALSE;
}

bool CMapPartNumToFirmwareProgramPartData::WriteParts(CIniText& text)
{
    for (const CString& number : GetSortedPartNumbers()) {
        const CFirmwareProgramPartData* part = FindPart(number);
        // Each part must name a processor that was read into the map; the first part that does not
        // stops the write with m_error set, and WritePartsList then reports the failure.
        const CFirmwareProgramProcessorData* processor = m_processors.Find(part->m_processorName);
        if (!processor) {
            m_error.Format("Part=%s, has undefined processor: \"%s\".", number.GetString(),
                           part->m_processorName.GetString());
            return false;
        }
        text.WriteString(number, "PROCESSOR_TYPE", part->m_processorName);
        for (int cpu : kCpus) {
            CString shown;
            // A CPU is skipped unless its processor has a first kernel for it and the part holds a
            // file entry for it.
            if (!processor->HasFirstKernel(cpu) || !part->m_firmwareFiles.Lookup(cpu, shown))
                continue;
            // The value is the selection mark followed by the stored file name, the same + or -
            // form that ReadPart expects.
            const CString value = CString(part->IsSelected(cpu) ? "+" : "-") + part->GetStoredFirmwareFile(cpu);
            text.WriteString(number, FirmwareCpuName(cpu), value);
        }
    }
    return true;
}
