/*
 * Matches a text command against its global keywords by case-insensitive prefix and runs the
 * matching handler, which writes its outcome into the reply. Drive commands act on the open-window
 * list's own item, folder and layout commands on the list's layout folder, and window commands on
 * the frame's registry. When runNow is 0, layout loading, closing all windows and backup restore
 * only have their arguments checked and are queued on the list, to come back later with runNow
 * set.
 */
#include "GuiCommandInterpreter.h"

#include "GuiFrameServices.h"
#include "GuiUpdateDlg.h"
#include "GuiUpdateDlgIdMap.h"
#include "GuiUpdateList.h"
#include "foundation/ParamParse.h"
#include "foundation/SystemHelpers.h"

namespace {
const char kErrorPrefix[] = "ERROR:";
const char kSuccess[] = "SUCCESS";
const char kScopeClassName[] = "CQvxScopeDlg";
constexpr int kRestoreHelpId = -1762;

// Only the keyword's length of the command is compared, ignoring case, so anything may follow the
// keyword.
bool Begins(const CString& command, const char* keyword)
{
    const int length = static_cast<int>(CString(keyword).GetLength());
    return command.Left(length).CompareNoCase(keyword) == 0;
}

CString Error(const char* text) { return CString(kErrorPrefix) + text; }

CGuiUpdateDlgIdMap* Registry()
{
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    return frame ? frame->GetDlgIdMap() : nullptr;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Ends the folder with a separator so a file name can be appended; an empty folder becomes "/".
CString WithClosingSeparator(const CString& folder)
{
    if (folder.IsEmpty() || !IsSeparator(folder[folder.GetLength() - 1]))
        return folder + "/";
    return folder;
}
}  // namespace

int CGuiCommandInterpreter::Execute(const CString& command, CString& reply, int runNow)
{
    // Longer keywords that begin like shorter ones come first in this table's order.
    if (Begins(command, "ENABLEAMP"))
        return SendEnable(1, reply);
    if (Begins(command, "DISABLEAMP"))
        return SendEnable(0, reply);
    if (Begins(command, "GETAMPENABLED"))
        return GetAmpEnabled(reply);
    if (Begins(command, "SETDEFAULTAMP"))
        return SetDefaultAmp(command, reply);
    if (Begins(command, "SETWORKINGFOLDER"))
        return SetWorkingFolder(command, reply);
    const bool deferred = Begins(command, "LOADLAYOUT") || Begins(command, "CLOSEALLGUIS") ||
                          Begins(command, "RESTOREBACKUP");
    if (deferred && !runNow) {
        // The arguments are checked now, so a script hears of a typing error at once,
        // and of a restore with no drive to go to.
        CString text;
        if (!Begins(command, "CLOSEALLGUIS") && !ParseText(command, text, reply))
            return 1;
        if (Begins(command, "RESTOREBACKUP") && !HasDefaultDrive(reply))
            return 1;
        // The reply given now is SUCCESS even though the command has not run yet.
        m_list.QueueCommand(command);
        reply = kSuccess;
        return 1;
    }
    if (Begins(command, "LOADLAYOUT"))
        return LoadLayout(command, reply);
    if (Begins(command, "CLOSEALLGUIS"))
        return CloseAllGuis(reply);
    if (Begins(command, "RESTOREBACKUP"))
        return RestoreBackup(command, reply);
    if (Begins(command, "OPENGUI"))
        return OpenGui(command, reply);
    if (Begins(command, "LISTGUIS"))
        return ListGuis(reply);
    if (Begins(command, "LISTOPENGUIS"))
        return ListOpenGuis(reply);
    // This is the only 0 return: every keyword returns 1, also when its reply is an error.
    reply = Error(" Unrecognized command");
    return 0;
}

bool CGuiCommandInterpreter::ParseText(const CString& command, CString& text, CString& reply)
{
    const int parsed = CParamParse::ParseParams(command, {text});
    if (parsed == CParamParse::ok)
        return true;
    // The reply is the prefix followed directly by the parser's own error text.
    reply = kErrorPrefix + CParamParse::GetErrorString(parsed);
    return false;
}

bool CGuiCommandInterpreter::HasDefaultDrive(CString& reply)
{
    if (m_list.GetOwnItem().GetDrive() != -1)
        return true;
    reply = Error(" No amp selected");
    return false;
}

int CGuiCommandInterpreter::SendEnable(int state, CString& reply)
{
    CGuiUpdateItem& own = m_list.GetOwnItem();
    const int drive = own.GetDrive();
    // The command goes to the own item's drive. Having no drive and a send that returns 0 or less
    // both get the same reply.
    const bool sent = drive != -1 && own.SendCommand(static_cast<BYTE>(drive), kDriveEnableCode, state) > 0;
    reply = sent ? CString(kSuccess) : Error(" No amp selected");
    return 1;
}

int CGuiCommandInterpreter::GetAmpEnabled(CString& reply)
{
    // Answers from the own item's enable bit.
    reply = m_list.GetOwnItem().GetEnableBit() ? "TRUE" : "FALSE";
    return 1;
}

int CGuiCommandInterpreter::SetDefaultAmp(const CString& command, CString& reply)
{
    CString text;
    if (!ParseText(command, text, reply))
        return 1;
    int drive = -1;
    // Text that is no drive reference leaves the default drive unchanged and is quoted back in the
    // reply.
    if (!ParseDriveReference(text, drive)) {
        reply.Format("%s Invalid amp \"%s\".", kErrorPrefix, text.GetString());
        return 1;
    }
    m_list.GetOwnItem().SetDrive(drive, 1);
    reply = kSuccess;
    return 1;
}

int CGuiCommandInterpreter::SetWorkingFolder(const CString& command, CString& reply)
{
    CString text;
    int asIs = 0;
    // Takes a folder text and a flag; a flag of 0 makes the folder relative to the user files
    // folder.
    const int parsed = CParamParse::ParseParams(command, {text, asIs});
    if (parsed != CParamParse::ok) {
        reply = kErrorPrefix + CParamParse::GetErrorString(parsed);
        return 1;
    }
    CString folder = text;
    if (!asIs) {
        const CString product = GetUserFilesFolder();
        if (product.IsEmpty()) {
            reply = Error(" Could not get app docs folder");
            return 1;
        }
        // One leading separator is dropped from the text before joining: user folder U and
        // "\layouts" give U + "layouts", and WithClosingSeparator then adds the "/".
        folder = product + (!text.IsEmpty() && IsSeparator(text[0]) ? text.Mid(1) : text);
    }
    m_list.SetLayoutFolder(WithClosingSeparator(folder));
    reply = kSuccess;
    return 1;
}

int CGuiCommandInterpreter::LoadLayout(const CString& command, CString& reply)
{
    CString name;
    if (!ParseText(command, name, reply))
        return 1;
    // The name is joined to the layout folder as is, with the .kvl extension added: folder "d/"
    // and name "a" give "d/a.kvl".
    const CString path = m_list.GetLayoutFolder() + name + ".kvl";
    reply = m_list.LoadLayout(path) == 1 ? CString(kSuccess) : Error(" Could not open layout file");
    return 1;
}

int CGuiCommandInterpreter::CloseAllGuis(CString& reply)
{
    m_list.CloseAllItemsWithoutAsking();
    reply = kSuccess;
    return 1;
}

int CGuiCommandInterpreter::RestoreBackup(const CString& command, CString& reply)
{
    CString name;
    if (!ParseText(command, name, reply) || !HasDefaultDrive(reply))
        return 1;
    const int drive = m_list.GetOwnItem().GetDrive();
    CString driveName;
    // The drive name is looked up for the restore, which goes ahead whatever the lookup returns.
    FindDriveNameByNumber(drive, driveName);
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    const CString path = m_list.GetLayoutFolder() + name + ".bk";
    // A missing frame and a restore returning 0 give the same error reply.
    const bool started = frame && frame->RestoreBackup(drive, driveName, path, kRestoreHelpId) != 0;
    reply = started ? CString(kSuccess) : Error(" Could not restore backup file");
    return 1;
}

int CGuiCommandInterpreter::OpenGui(const CString& command, CString& reply)
{
    CString name;
    if (!ParseText(command, name, reply))
        return 1;
    CGuiUpdateDlgIdMap* registry = Registry();
    // The window is opened through the registry by its window name; having no registry gives the
    // same reply as an unknown name.
    if (!registry || !registry->CreateGui(name, nullptr, 1)) {
        reply.Format("%s Could not open GUI \"%s\".", kErrorPrefix, name.GetString());
        return 1;
    }
    reply = kSuccess;
    return 1;
}

int CGuiCommandInterpreter::ListGuis(CString& reply)
{
    reply.Empty();
    if (CGuiUpdateDlgIdMap* registry = Registry()) {
        const CStringArray& names = registry->GetWindowNames();
        for (int i = 0; i < names.GetSize(); ++i)
            reply += (i > 0 ? "\r\n" : "") + names[i];
    }
    return 1;
}

int CGuiCommandInterpreter::ListOpenGuis(CString& reply)
{
    reply.Empty();
    CGuiUpdateDlgIdMap* registry = Registry();
    for (POSITION pos = m_list.GetHeadPosition(); pos;) {
        const CString className = m_list.GetNext(pos)->GetGuiName();
        CString name;
        // Scope windows are named SCOPE directly. Other classes are mapped back to their
        // registered window name, or to <UNKNOWN> when there is no registry or no name is found.
        if (className == kScopeClassName)
            name = "SCOPE";
        else if (!registry || !registry->FindWindowNameOfClass(className, name))
            name = "<UNKNOWN>";
        if (!reply.IsEmpty())
            reply += "\r\n";
        reply += name;
    }
    // An empty list gives a sentence rather than an empty reply, unlike ListGuis.
    if (reply.IsEmpty())
        reply = "No open GUIs";
    return 1;
}
