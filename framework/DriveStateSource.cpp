/*
 * Keeps one status-word poll and one fault-word poll for each followed drive, and folds their
 * replies into one state per drive. Follow starts and stops polls to match a set of addresses.
 * TakeResponses drains the queued replies into each Drive record and reports whether any state
 * moved, and GetState reads a record through StateOf. Restart drops every poll and record
 * together, while the fault bits already alerted on stay in m_toldFaults.
 */
#include "framework/DriveStateSource.h"

#include "comm/link/CommAppServices.h"
#include "framework/GuiUpdateItem.h"
#include "framework/QvxGuiToolbarCB.h"

namespace {
constexpr WORD kStatusPollMs = 200;
// The enable flag is bit 8 of the status word: 0x0100 gives 1, 0x00FF gives 0.
constexpr int kEnableBitShift = 8;
}  // namespace

void CDriveStateSource::Follow(const std::set<int>& drives)
{
    for (auto it = m_drives.begin(); it != m_drives.end();) {
        if (drives.count(it->first)) {
            ++it;
            continue;
        }
        CancelQuery(it->second.statusQuery);
        CancelQuery(it->second.faultQuery);
        it = m_drives.erase(it);
    }
    for (int address : drives) {
        // Addresses are cast to BYTE when polled, so only 0 to 0xFF are followed.
        if (address < 0 || address > 0xFF)
            continue;
        // A poll refused (no distribution manager yet) is asked again on the next call.
        Drive& drive = m_drives[address];
        // A new entry starts with both query ids at 0, so it is subscribed here. A pair with
        // either id missing is cancelled whole and asked again, which keeps the two polls
        // together.
        if (drive.statusQuery <= 0 || drive.faultQuery <= 0) {
            CancelQuery(drive.statusQuery);
            CancelQuery(drive.faultQuery);
            Subscribe(address, drive);
        }
    }
}

void CDriveStateSource::Subscribe(int address, Drive& drive)
{
    drive.statusQuery = SendQuery(static_cast<BYTE>(address), kStatusWordCode, kStatusPollMs);
    drive.faultQuery = SendQuery(static_cast<BYTE>(address), kFaultWordCode, kStatusPollMs);
}

void CDriveStateSource::Restart()
{
    CancelAllQueries();
    m_drives.clear();
    CAmpResponseToGui stale;
    // Replies already queued came over the closed link; draining them here keeps them from landing
    // on a drive that is followed again afterwards.
    while (GetNextResponse(stale)) {
    }
}

bool CDriveStateSource::TakeResponses()
{
    bool changed = false;
    CAmpResponseToGui response;
    while (GetNextResponse(response)) {
        auto it = m_drives.find(static_cast<int>(response.m_address));
        if (it == m_drives.end())
            continue;
        Drive& drive = it->second;
        const int before = StateOf(drive);
        const int value = static_cast<int>(response.m_value);
        if (response.m_code == kStatusWordCode) {
            // A drive that stops answering is no longer known to be in either state.
            drive.statusKnown = response.m_error == 0;
            drive.enableBit = (value >> kEnableBitShift) & 1;
        } else if (response.m_code == kFaultWordCode && response.m_error == 0) {
            drive.faultWord = value;
            RaiseFaultAlert(it->first, value);
        }
        // Each reply is compared with the state just before it, so a change undone later in the
        // same batch still makes the result true.
        changed = changed || StateOf(drive) != before;
    }
    return changed;
}

// Told once per fault: a fault bit already told is not told again until the drive has
// reported it cleared, also when its windows were closed and opened again meanwhile.
void CDriveStateSource::RaiseFaultAlert(int address, int faultWord)
{
    int& told = m_toldFaults[address];
    // Only bits not set in the last word told raise an alert. Told 0x0001 and word 0x0003 give
    // fresh 0x0002; a word of 0 resets told, so the same bit alerts again later.
    const int fresh = faultWord & ~told;
    told = faultWord;
    CCommAppServices* app = CCommAppServices::Get();
    if (!fresh || !app)
        return;
    CString text;
    text.Format("Drive fault (fault word 0x%04X).", static_cast<unsigned>(faultWord));
    app->RaiseAlert("DRIVE_FAULT", text, kDriveFaultAlertLevel, kAlertStatusBar, address);
}

int CDriveStateSource::GetState(int drive) const
{
    const auto it = m_drives.find(drive);
    return it == m_drives.end() ? kDriveStateUnknown : StateOf(it->second);
}

int CDriveStateSource::StateOf(const Drive& drive)
{
    // Unknown takes precedence over a fault word, and a fault over the enable bit.
    if (!drive.statusKnown)
        return kDriveStateUnknown;
    if (drive.faultWord != 0)
        return kDriveFault;
    return drive.enableBit ? kDriveEnabled : kDriveDisabled;
}
