/*
 * Helpers for the backup, report and editor-transfer dialogs. A drive list becomes a combo whose
 * item data holds each drive's address, and the choice is read back from it. The connected drives
 * come from the app services when present, and default file names get a safe drive name and a time
 * stamp.
 */
#include "backup/windows/BackupDialogDrives.h"

#include <ctime>

#include "comm/link/CommAppServices.h"

void FillDriveCombo(CComboBox* combo, const std::vector<CAmplifierData>& drives, int remembered, bool selectFirst)
{
    if (!combo)
        return;
    combo->ResetContent();
    int selected = -1;
    for (const CAmplifierData& drive : drives) {
        const int index = combo->AddString(drive.m_name);
        combo->SetItemData(index, static_cast<DWORD_PTR>(drive.m_address));
        // Only the first item with the remembered address is chosen, so a duplicate address keeps
        // the earlier one; with no match and no fallback, SetCurSel(-1) leaves nothing selected.
        if (drive.m_address == remembered && selected < 0)
            selected = index;
    }
    if (selected < 0 && selectFirst && combo->GetCount() > 0)
        selected = 0;
    combo->SetCurSel(selected);
}

void ReadDriveChoice(CComboBox* combo, int& drive, CString& name)
{
    drive = -1;
    name.Empty();
    const int index = combo ? combo->GetCurSel() : -1;
    if (index < 0)
        return;
    drive = static_cast<int>(combo->GetItemData(index));
    combo->GetLBText(index, name);
}

std::vector<CAmplifierData> ConnectedDrives()
{
    std::vector<CAmplifierData> drives;
    if (CCommAppServices* app = CCommAppServices::Get()) {
        CList<CAmplifierData> list;
        app->GetConnectedDrives(list);
        for (POSITION pos = list.GetHeadPosition(); pos;)
            drives.push_back(list.GetNext(pos));
    }
    return drives;
}

CString FileNamePart(const CString& name)
{
    CString part = name;
    part.Replace('/', '_');
    part.Replace('\\', '_');
    return part;
}

CString FileTimeStamp()
{
    char text[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Month-day-year and hour-minute-second joined by dashes, with no colons, so the stamp can sit
    // inside a file name.
    std::strftime(text, sizeof(text), "%m-%d-%Y--%H-%M-%S", &local);
    return text;
}

