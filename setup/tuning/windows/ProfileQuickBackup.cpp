/*
 * Writes and reads the profile generator's quick backup files, and makes drive names usable in
 * file names. Read loads into local arrays, checks each step's codes and each profile's step
 * count, and only then replaces the caller's arrays. A bad file therefore leaves them as they
 * were.
 */
#include "setup/tuning/windows/ProfileQuickBackup.h"

#include "foundation/FileHelpers.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"

namespace {

bool StepIsValid(const CQvxMoveBuilderStep& step)
{
    // Each code must lie between the first and last entry of its table.
    return step.m_controlType >= kControlCurrent && step.m_controlType <= kControlPosition &&
           step.m_triggerType >= kTriggerTime && step.m_triggerType <= kTriggerDigitalInput &&
           step.m_action >= kActionStopDisable && step.m_action <= kActionNextStep;
}

bool ProfileIsValid(const CQvxMoveBuilderStepArray& profile)
{
    if (profile.GetSize() > kProfileMaxSteps)
        return false;
    for (const CQvxMoveBuilderStep& step : profile)
        if (!StepIsValid(step))
            return false;
    return true;
}

}  // namespace

bool CProfileQuickBackup::Write(const CString& path, const CQvxMoveBuilderStepArray& working,
                                const std::vector<const CQvxMoveBuilderStepArray*>& drives, CString& error)
{
    const auto store = [&](CArchive& archive) {
        // The count covers only the drive profiles, not the working profile that follows it.
        archive << static_cast<int>(drives.size());
        CQvxMoveBuilderStepArray copy(working);
        copy.Serialize(archive);
        for (const CQvxMoveBuilderStepArray* profile : drives) {
            CQvxMoveBuilderStepArray drive(*profile);
            drive.Serialize(archive);
        }
    };
    CString why;
    if (WriteArchiveFile(path, store, &why))
        return true;
    error.Format("The file %s could not be written (%s).", CRegularFile::ShowableName(path).GetString(),
                 why.GetString());
    return false;
}

bool CProfileQuickBackup::Read(const CString& path, CQvxMoveBuilderStepArray& working,
                               std::vector<CQvxMoveBuilderStepArray>& drives, int maxProfiles, CString& error)
{
    // Set first so that every early false return carries it; OpenToRead may replace it with its
    // own reason.
    error = "The file " + path + " is not a profile backup; nothing was loaded.";
    CFile file;
    if (!file.OpenToRead(path, kMaxBytes, "a profile backup", error))
        return false;
    CQvxMoveBuilderStepArray readWorking(working.m_window);
    std::vector<CQvxMoveBuilderStepArray> readDrives;
    try {
        CArchive archive(&file, CArchive::load);
        int count = 0;
        archive >> count;
        // A count outside 0 to 16 refuses the file before any array is read.
        if (count < 0 || count > 16)
            return false;
        readWorking.Serialize(archive);
        for (int i = 0; i < count; ++i) {
            readDrives.emplace_back(working.m_window);
            readDrives.back().Serialize(archive);
        }
    } catch (CException&) {
        return false;
    }
    if (!ProfileIsValid(readWorking))
        return false;
    for (const CQvxMoveBuilderStepArray& profile : readDrives)
        if (!ProfileIsValid(profile))
            return false;
    // Profiles beyond what this drive offers are left out.
    if (static_cast<int>(readDrives.size()) > maxProfiles)
        readDrives.resize(static_cast<size_t>(maxProfiles));
    working = readWorking;
    drives = std::move(readDrives);
    error.Empty();
    return true;
}

CString CProfileQuickBackup::SafeFileName(const CString& name)
{
    CString safe = name;
    for (int i = 0; i < safe.GetLength(); ++i) {
        const char c = safe[i];
        // Control characters below 32 are replaced as well: "A/B:1" becomes "A_B_1".
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || static_cast<unsigned char>(c) < 32)
            safe.SetAt(i, '_');
    }
    return safe;
}
