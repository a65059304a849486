/*
 * Saves a window's place and restores it, either to profile keys or to an archive. Each save also
 * stores the virtual screen size and monitor count beside the placement. RestoreFromProfile and
 * LoadFromArchive read the values back into this object and hand over to Finish. Finish zeroes
 * implausible coordinates, can keep the window's present size and rescales when m_rescale is set.
 * The window is placed only when a sized rectangle was saved, and m_applied records whether that
 * happened.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Profile.h"

namespace {
// The profile's keys, in the order they are written.
LONG* Field(CWindowPlacement& p, int index)
{
    // Indices 0 to 7 match kKeys; any other index falls to ptMaxPosition.y.
    switch (index) {
    case 0: return &p.rcNormalPosition.left;
    case 1: return &p.rcNormalPosition.top;
    case 2: return &p.rcNormalPosition.right;
    case 3: return &p.rcNormalPosition.bottom;
    case 4: return &p.ptMinPosition.x;
    case 5: return &p.ptMinPosition.y;
    case 6: return &p.ptMaxPosition.x;
    default: return &p.ptMaxPosition.y;
    }
}

const char* const kKeys[] = {"NormalPosition_left", "NormalPosition_top", "NormalPosition_right",
                             "NormalPosition_bottom", "MinPosition_x", "MinPosition_y",
                             "MaxPosition_x", "MaxPosition_y"};

// No screen reaches this far; a coordinate beyond it comes from a damaged
// layout or profile, and sums of two such would overflow.
constexpr long long kFarthest = 1 << 24;

bool Plausible(const WINDOWPLACEMENT& p)
{
    const LONG values[] = {p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                           p.rcNormalPosition.bottom, p.ptMinPosition.x, p.ptMinPosition.y,
                           p.ptMaxPosition.x, p.ptMaxPosition.y};
    for (const LONG value : values)
        if (value < -kFarthest || value > kFarthest)
            return false;
    return true;
}

LONG Scale(LONG value, int present, int saved)
{
    // The 64-bit product cannot overflow; saved must be at least 1, which Rescale checks. Example:
    // 1920 saved at width 1920, now 2560, gives 2560.
    const long long scaled = static_cast<long long>(value) * present / saved;
    return static_cast<LONG>(std::clamp(scaled, -kFarthest, kFarthest));
}
}  // namespace

CWindowPlacement::CWindowPlacement() : WINDOWPLACEMENT{}
{
    // length must hold the structure's size before the structure is passed to GetWindowPlacement
    // or SetWindowPlacement.
    length = sizeof(WINDOWPLACEMENT);
}

CString CWindowPlacement::ProfileSection(const CWnd* window, const char* suffix)
{
    CString section;
    // Example: a window of class CPanel with suffix "2" uses section WINDOWPOS.CPanel.2. Without a
    // window the section is "WINDOWPOS.".
    section.Format("%s.%s", "WINDOWPOS", window ? window->GetRuntimeClassName().GetString() : "");
    if (suffix && *suffix) {
        section += ".";
        section += suffix;
    }
    return section;
}

// One write of the profile for all the keys: each window's close saves its place.
BOOL CWindowPlacement::SaveToProfile(CWnd* window, const char* suffix)
{
    if (!window || !window->GetWindowPlacement(this))
        return FALSE;
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < 8; ++i)
        entries.emplace_back(kKeys[i], *Field(*this, i));
    entries.emplace_back("ShowCmd", static_cast<int>(showCmd));
    // The screen size and monitor count let Rescale map the position onto a different screen
    // later.
    entries.emplace_back("ScreenSize_x", GetSystemMetrics(SM_CXVIRTUALSCREEN));
    entries.emplace_back("ScreenSize_y", GetSystemMetrics(SM_CYVIRTUALSCREEN));
    entries.emplace_back("MonitorCnt", GetSystemMetrics(SM_CMONITORS));
    AfxWriteProfileInts(ProfileSection(window, suffix), entries);
    return TRUE;
}

BOOL CWindowPlacement::RestoreFromProfile(BOOL keepSize, CWnd* window, const char* suffix, BOOL apply)
{
    const CString section = ProfileSection(window, suffix);
    const std::shared_ptr<const CIniText> profile = AfxGetProfileText();
    for (int i = 0; i < 8; ++i)
        *Field(*this, i) = static_cast<LONG>(static_cast<int>(profile->GetInt(section, kKeys[i], 0)));
    showCmd = profile->GetInt(section, "ShowCmd", 0);
    m_savedScreenWidth = static_cast<int>(profile->GetInt(section, "ScreenSize_x", 0));
    m_savedScreenHeight = static_cast<int>(profile->GetInt(section, "ScreenSize_y", 0));
    m_savedMonitorCount = static_cast<int>(profile->GetInt(section, "MonitorCnt", 0));
    Finish(keepSize, window, apply);
    // TRUE even when nothing was placed; m_applied tells whether the window was moved.
    return TRUE;
}

BOOL CWindowPlacement::SaveToArchive(CWnd* window, CArchive& archive)
{
    if (!archive.IsStoring() || !window || !window->GetWindowPlacement(this))
        return FALSE;
    try {
        // The raw structure, then int, int and a byte; ReadFromArchive with version above 0 reads
        // them in the same order. The monitor count is cut to 8 bits.
        archive.Write(static_cast<WINDOWPLACEMENT*>(this), sizeof(WINDOWPLACEMENT));
        archive << static_cast<int>(GetSystemMetrics(SM_CXVIRTUALSCREEN));
        archive << static_cast<int>(GetSystemMetrics(SM_CYVIRTUALSCREEN));
        archive << static_cast<BYTE>(GetSystemMetrics(SM_CMONITORS));
    } catch (const CArchiveException&) {
        return FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CWindowPlacement::LoadFromArchive(BOOL keepSize, CWnd* window, CArchive& archive, int version, BOOL apply)
{
    if (!ReadFromArchive(archive, version))
        return FALSE;
    Finish(keepSize, window, apply);
    return TRUE;
}

BOOL CWindowPlacement::ReadFromArchive(CArchive& archive, int version)
{
    if (!archive.IsLoading())
        return FALSE;
    WINDOWPLACEMENT record{};
    int width = 0, height = 0;
    BYTE monitors = 0;
    try {
        // Layouts of version 0 or below carry one DWORD before the structure and no screen data.
        // Their saved width stays 0, so Rescale leaves them as they are.
        if (version <= 0) {
            DWORD leading = 0;
            archive >> leading;
        }
        archive.ReadExact(&record, sizeof record);
        if (version > 0)
            archive >> width >> height >> monitors;
    } catch (const CArchiveException&) {
        return FALSE;  // a short or damaged layout moves nothing
    } catch (const CFileException&) {
        return FALSE;
    }
    // The record is read into a local first, so a failed read leaves this object unchanged.
    static_cast<WINDOWPLACEMENT&>(*this) = record;
    m_savedScreenWidth = width;
    m_savedScreenHeight = height;
    m_savedMonitorCount = monitors;
    return TRUE;
}

void CWindowPlacement::Finish(BOOL keepSize, CWnd* window, BOOL apply)
{
    // The loaded record may carry any length, so it is set again before SetWindowPlacement.
    length = sizeof(WINDOWPLACEMENT);
    flags = 1;
    // An implausible set of coordinates is zeroed as a whole, so the saved test below sees nothing
    // saved.
    if (!Plausible(*this)) {
        rcNormalPosition = RECT{};
        ptMinPosition = POINT{};
        ptMaxPosition = POINT{};
    }
    // Judged before keepSize lends the rectangle the window's size: nothing saved stays nothing.
    const bool saved = rcNormalPosition.left != 0 || rcNormalPosition.top != 0 || rcNormalPosition.right != 0 ||
                       rcNormalPosition.bottom != 0;
    if (keepSize && window) {
        CRect present;
        window->GetWindowRect(&present);
        // Keeps the saved top-left corner with the present size. Example: left 100, top 50 and an
        // 800 by 600 window give right 900 and bottom 650.
        rcNormalPosition.right = rcNormalPosition.left + present.Width();
        rcNormalPosition.bottom = rcNormalPosition.top + present.Height();
    }
    if (m_rescale)
        Rescale();
    // Only a rectangle with a size is applied; a damaged profile must not shrink the window away.
    const bool hasSize = rcNormalPosition.right > rcNormalPosition.left && rcNormalPosition.bottom > rcNormalPosition.top;
    m_applied = apply && window && saved && hasSize;
    if (m_applied)
        window->SetWindowPlacement(this);
}

void CWindowPlacement::Rescale()
{
    if (m_savedScreenWidth < 1 || m_savedScreenHeight < 1)
        return;
    // With one monitor saved, the primary screen is the reference; otherwise the whole virtual
    // screen is.
    const bool oneMonitor = m_savedMonitorCount == 1;
    const int width = GetSystemMetrics(oneMonitor ? SM_CXSCREEN : SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(oneMonitor ? SM_CYSCREEN : SM_CYVIRTUALSCREEN);
    // The size is taken before left and top are scaled, so only the origin moves. Example: left
    // 100 with width 1920 saved and 3840 now becomes 200, and the width is kept.
    const LONG normalWidth = rcNormalPosition.right - rcNormalPosition.left;
    const LONG normalHeight = rcNormalPosition.bottom - rcNormalPosition.top;
    rcNormalPosition.left = Scale(rcNormalPosition.left, width, m_savedScreenWidth);
    rcNormalPosition.top = Scale(rcNormalPosition.top, height, m_savedScreenHeight);
    rcNormalPosition.right = rcNormalPosition.left + normalWidth;
    rcNormalPosition.bottom = rcNormalPosition.top + normalHeight;
    ptMinPosition.x = Scale(ptMinPosition.x, width, m_savedScreenWidth);
    ptMinPosition.y = Scale(ptMinPosition.y, height, m_savedScreenHeight);
    ptMaxPosition.x = Scale(ptMaxPosition.x, width, m_savedScreenWidth);
    ptMaxPosition.y = Scale(ptMaxPosition.y, height, m_savedScreenHeight);
}
