/*
 * Runs and packs firmware update scripts. Each script line is matched by its leading command name,
 * its arguments are parsed, and the matching CSerialFlashProgrammer call is made, or only checked
 * when checkOnly is set. The Add methods record a script while noting each loaded file and its
 * size. RunScript then walks the text line by line, stopping at the first failure or, in check
 * mode, collecting every failure. WriteArchive stores magic, version, constants, script, count and
 * then each file; ReadArchive reads the same order back into a staging folder, and ReadUpdateFile
 * moves the files into place and adopts the header only when every record passed.
 */
#include "SerialFlashProgrammerScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SerialFlashProgrammer.h"
#include "foundation/FileHelpers.h"
#include "foundation/ParamParse.h"
#include "platform/core/Archive.h"
#include "platform/core/Clock.h"
#include "platform/core/FileReplacement.h"
#include "platform/core/RegularFile.h"
#include "platform/core/MessageBox.h"

namespace {

// Values run in step with kCommandNames, and cmdUnknown doubles as the count of named commands, so
// a new command must go before it, with its name at the same index.
enum ScriptCommand {
    cmdOpenPort,
    cmdClosePort,
    cmdSetCpu,
    cmdLoadKernel,
    cmdLoadFirmware,
    cmdAutoBaudLock,
    cmdBootCpu2,
    cmdBootCm,
    cmdMessageBox,
    cmdReportAction,
    cmdReportStatus,
    cmdSleepMS,
    cmdUnknown,
};

// In the order lines are matched: a line matches the first name it begins with.
constexpr const char* kCommandNames[] = {
    "OpenPort",   "ClosePort",           "SetCpu",           "LoadKernel", "LoadFirmware",
    "AutoBaudLock", "ResetCpu1AndBootCpu2", "ResetCpu1AndLoadCm", "MessageBox", "ReportAction",
    "ReportStatus", "SleepMS",
};

// Compares the start of the line, case ignored, with each name in turn: "setcpu(2)" gives
// cmdSetCpu, "ResetCpu1AndBootCpu2(...)" gives cmdBootCpu2, and a line matching none gives
// cmdUnknown. Only a prefix is compared, so arguments and any text after the name are not looked
// at here.
int FindCommand(const CString& line)
{
    for (int i = 0; i < cmdUnknown; ++i) {
        const CString name = kCommandNames[i];
        if (line.Left(name.GetLength()).CompareNoCase(name) == 0)
            return i;
    }
    return cmdUnknown;
}

// The name a script or an update file gives is only ever taken as a bare file
// name, so that nothing outside the update folder is read or written.
bool IsBareFileName(const CString& name)
{
    // A NUL inside the name would cut it short on disk, so two names could be one file.
    return !name.IsEmpty() && name != "." && name != ".." &&
           std::memchr(name.GetString(), '\0', static_cast<size_t>(name.GetLength())) == nullptr &&
           GetFileNameFromPath(name, TRUE) == name;
}

// Turns a CParamParse result into this file's 1-or-0 convention, leaving the parser's own text in
// error on failure.
int Parsed(int code, CString& error)
{
    if (code == CParamParse::ok)
        return 1;
    error = CParamParse::GetErrorString(code);
    return 0;
}

}  // namespace

// Ends a non-empty folder with a separator so that later folder + name joins form a path; an empty
// folder stays empty and names are then taken relative to the working directory.
void CSerialFlashProgrammerScript::SetFileFolder(const CString& folder)
{
    m_fileFolder = folder;
    if (!m_fileFolder.IsEmpty() && m_fileFolder.Right(1) != "/" && m_fileFolder.Right(1) != "\\")
        m_fileFolder += '/';
}

void CSerialFlashProgrammerScript::SetConstant(const CString& name, const CString& value)
{
    m_constants.SetAt(name, value);
}

void CSerialFlashProgrammerScript::SetConstantInt(const CString& name, int value)
{
    CString text;
    text.Format("%d", value);
    SetConstant(name, text);
}

int CSerialFlashProgrammerScript::GetConstant(const CString& name, CString& value) const
{
    return m_constants.Lookup(name, value) ? 1 : 0;
}

// std::atoi stops at the first non-digit and gives 0 for text that is no number, so "9600x" reads
// as 9600 and "fast" as 0; the return value only tells whether the constant exists.
int CSerialFlashProgrammerScript::GetConstantInt(const CString& name, int& value) const
{
    CString text;
    if (!GetConstant(name, text))
        return 0;
    value = std::atoi(text);
    return 1;
}

void CSerialFlashProgrammerScript::AddSetCpu(int cpuCode)
{
    CString line;
    line.Format("SetCpu(%d)\n", cpuCode);
    m_script += line;
}

// Writes a line such as LoadKernel("kern.txt",4) holding only the file name, while the file list
// keeps the full path so the file can be packed later.
void CSerialFlashProgrammerScript::AddLoadLine(const char* command, const CString& path, int flags)
{
    CString line;
    line.Format("%s(\"%s\",%d)\n", command, GetFileNameFromPath(path, TRUE).GetString(), flags);
    m_script += line;
    // A file loaded twice is packed once, but sent twice: each load counts toward the progress total.
    if (!m_fileList.Find(path))
        m_fileList.AddTail(path);
    // A size of zero or less adds nothing to the progress total.
    const int size = GetFileSizeByName(path);
    if (size > 0)
        m_totalFileSize += size;
}

void CSerialFlashProgrammerScript::AddLoadKernel(const CString& path, int flags)
{
    AddLoadLine("LoadKernel", path, flags);
}

void CSerialFlashProgrammerScript::AddLoadFirmware(const CString& path, int flags)
{
    AddLoadLine("LoadFirmware", path, flags);
}

void CSerialFlashProgrammerScript::AddMessageBox(const CString& text)
{
    CString line;
    line.Format("MessageBox(\"%s\")\n", text.GetString());
    m_script += line;
}

// Always records the same fixed pause of 6 milliseconds.
void CSerialFlashProgrammerScript::AddSleepMS()
{
    m_script += "SleepMS(6)\n";
}

int CSerialFlashProgrammerScript::RunScript(int checkOnly)
{
    m_stopwatch.Restart();
    m_lastError.Empty();
    int failed = 0;
    int lineNumber = 0;
    int start = 0;
    // Uses <= so the text after the last newline is still read; a script ending in '\n' yields one
    // last empty line, which is skipped.
    while (start <= m_script.GetLength()) {
        int end = m_script.Find('\n', start);
        if (end < 0)
            end = m_script.GetLength();
        CString line = m_script.Mid(start, end - start);
        start = end + 1;
        ++lineNumber;
        line.Trim();
        if (line.IsEmpty())
            continue;
        if (m_debug && m_programmer && m_programmer->GetReportCallback())
            m_programmer->GetReportCallback()->ReportDebug("DEBUG:" + line);
        CString error;
        if (ExecuteLine(line, checkOnly, error))
            continue;
        failed = 1;
        // Checking goes on past failures so every bad line is listed, each on its own ERROR line
        // in m_lastError.
        if (checkOnly) {
            CString entry;
            entry.Format("ERROR: Line %d: %s\n", lineNumber, error.GetString());
            m_lastError += entry;
            continue;
        }
        // "OTHER": the reason is in the programmer's text, and the loads have reported it.
        if (error == "OTHER") {
            m_lastError = m_programmer->GetLastErrorText();
        } else {
            m_lastError = error;
            if (m_programmer)
                m_programmer->ReportError(error);
        }
        // A real run stops at the first failed line, so nothing after it is sent to the
        // programmer.
        break;
    }
    // Paused rather than restarted, so GetRunSeconds keeps giving this run's time after it ends.
    m_stopwatch.Pause();
    return failed ? 0 : 1;
}

// m_version, m_fileFolder, the programmer and the debug setting are kept.
void CSerialFlashProgrammerScript::Reset()
{
    m_script.Empty();
    m_lastError.Empty();
    m_constants.RemoveAll();
    m_fileList.RemoveAll();
    m_fileCount = 0;
    m_totalFileSize = 0;
}

// On failure errors receives every bad line as listed by RunScript in check mode; on success
// errors is left untouched.
int CSerialFlashProgrammerScript::CheckScript(CString& errors)
{
    if (RunScript(1))
        return 1;
    errors = m_lastError;
    return 0;
}

// Commands with arguments are handled in the switch. The four without arguments (ClosePort,
// AutoBaudLock, ResetCpu1AndBootCpu2, ResetCpu1AndLoadCm) fall to the default and run below, where
// a failure leaves the reason in the programmer and marks error as "OTHER" for RunScript.
int CSerialFlashProgrammerScript::ExecuteLine(const CString& line, int checkOnly, CString& error)
{
    if (!m_programmer) {
        error = "No programmer available";
        return 0;
    }
    const int command = FindCommand(line);
    switch (command) {
    case cmdOpenPort:
        // Check mode does not look for the SerialPort and Baudrate constants; their absence shows
        // only on a real run.
        return checkOnly ? 1 : RunOpenPort(error);
    case cmdSetCpu: {
        int cpu = 0;
        if (!Parsed(CParamParse::ParseParams(line, {cpu}), error))
            return 0;
        if (!checkOnly)
            m_programmer->SetCpu(cpu);
        return 1;
    }
    case cmdLoadKernel:
    case cmdLoadFirmware:
        return RunLoadLine(line, command == cmdLoadFirmware, checkOnly, error);
    case cmdMessageBox:
    case cmdReportAction:
    case cmdReportStatus:
        return RunTextLine(line, command, checkOnly, error);
    case cmdSleepMS: {
        int milliseconds = 0;
        if (!Parsed(CParamParse::ParseParams(line, {milliseconds}), error))
            return 0;
        // A zero or negative duration parses fine but causes no sleep.
        if (!checkOnly && milliseconds > 0)
            Sleep(static_cast<DWORD>(milliseconds));
        return 1;
    }
    case cmdUnknown:
        error = "Unknown script command: " + line;
        return 0;
    default:
        break;
    }
    if (checkOnly)
        return 1;
    int done = 0;
    if (command == cmdClosePort)
        done = m_programmer->ClosePort();
    else if (command == cmdAutoBaudLock)
        done = m_programmer->AutoBaudLock();
    else if (command == cmdBootCpu2)
        done = m_programmer->BootCpu2();
    else if (command == cmdBootCm)
        done = m_programmer->BootCm();
    if (!done)
        error = "OTHER";
    return done;
}

// Both constants must exist; when OpenNamedPort fails its reason is already in the programmer's
// text, so error becomes "OTHER".
int CSerialFlashProgrammerScript::RunOpenPort(CString& error)
{
    CString port;
    int baudRate = 0;
    if (!GetConstant("SerialPort", port) || !GetConstantInt("Baudrate", baudRate)) {
        error = "Could not get serial port settings.";
        return 0;
    }
    if (!m_programmer->OpenNamedPort(port, baudRate)) {
        error = "OTHER";
        return 0;
    }
    return 1;
}

// The name is tested as a bare file name even in check mode, so CheckScript already refuses a path
// such as "../x"; only a passing name is joined to the file folder.
int CSerialFlashProgrammerScript::RunLoadLine(const CString& line, bool firmware, int checkOnly, CString& error)
{
    CString name;
    int flags = 0;
    if (!Parsed(CParamParse::ParseParams(line, {name, flags}), error))
        return 0;
    if (!IsBareFileName(name)) {
        error = "Not a plain file name: " + name;
        return 0;
    }
    if (checkOnly)
        return 1;
    const CString path = m_fileFolder + name;
    const int done = firmware ? m_programmer->LoadFirmware(path, flags) : m_programmer->LoadKernel(path, flags);
    if (!done)
        error = "OTHER";
    return done;
}

int CSerialFlashProgrammerScript::RunTextLine(const CString& line, int command, int checkOnly, CString& error)
{
    CString text;
    if (!Parsed(CParamParse::ParseParams(line, {text}), error))
        return 0;
    if (checkOnly)
        return 1;
    // Pausing the stopwatch around the modal box is what keeps the user's wait out of
    // GetRunSeconds.
    if (command == cmdMessageBox) {
        m_stopwatch.Pause();
        AfxEngineMessageBox(text, "", MB_OK);
        m_stopwatch.Resume();
    } else if (command == cmdReportAction) {
        m_programmer->ReportAction(text);
    } else {
        m_programmer->ReportStatus(text);
    }
    return 1;
}

// Constants appear in the map's own iteration order, not the order they were set, each name padded
// to 20 characters before " = " and the quoted value.
void CSerialFlashProgrammerScript::Describe(CString& text) const
{
    text = "Script\n------\n";
    text += m_script + "\n";
    text += "Constants\n---------\n";
    if (m_constants.IsEmpty())
        text += "(None)\n\n";
    for (POSITION pos = m_constants.GetStartPosition(); pos;) {
        CString name;
        CString value;
        m_constants.GetNextAssoc(pos, name, value);
        CString entry;
        entry.Format("%-20s = \"%s\"\n", name.GetString(), value.GetString());
        text += entry;
    }
    text += "\n";
    text += "Files\n-----\n";
    if (m_fileList.IsEmpty())
        text += "(None)\n\n";
    for (POSITION pos = m_fileList.GetHeadPosition(); pos;)
        text += m_fileList.GetNext(pos) + "\n";
}

// Abort closes without throwing after a failed write, and WriteArchive has already set its own
// error text; Close can still throw while flushing, which is reported with the same open-failure
// wording.
int CSerialFlashProgrammerScript::WriteUpdateFile(const CString& path)
{
    m_lastError.Empty();
    CFile file;
    CFileException opened;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &opened)) {
        m_lastError = OpenFailureText(path, "output", opened.m_lOsError);
        return 0;
    }
    if (!WriteArchive(file)) {
        file.Abort();
        return 0;
    }
    try {
        file.Close();
    } catch (const CFileException& e) {
        m_lastError = OpenFailureText(path, "output", e.m_lOsError);
        return 0;
    }
    return 1;
}

CString CSerialFlashProgrammerScript::OpenFailureText(const CString& path, const char* direction, int osError)
{
    CString text;
    text.Format("Could not open firmware update file \"%s\" for %s (%s).", CRegularFile::ShowableName(path).GetString(),
                direction, CFileReplacement::ErrorText(osError));
    return text;
}

// The duplicate-name check runs before the archive is made, so a refused list writes nothing
// beyond the empty file already created.
int CSerialFlashProgrammerScript::WriteArchive(CFile& file)
{
    // The script names its files without folders: two files of one name would unpack as one.
    CStringList names;
    for (POSITION pos = m_fileList.GetHeadPosition(); pos;) {
        const CString name = GetFileNameFromPath(m_fileList.GetNext(pos), TRUE);
        if (names.Find(name)) {
            m_lastError.Format("Two packed files share the name \"%s\".", name.GetString());
            return 0;
        }
        names.AddTail(name);
    }
    // Layout, in order: magic string, version, constants map, script, file count, then one record
    // per file; ReadArchive reads exactly this order, so both must change together.
    CArchive ar(&file, CArchive::store, 4096);
    try {
        // m_fileCount and m_version are set to what is written, so the object matches the file
        // just made.
        m_fileCount = m_fileList.GetCount();
        m_version = kUpdateFileVersion;
        ar << CString(kUpdateFileMagic) << m_version;
        m_constants.Serialize(ar);
        ar << m_script << m_fileCount;
    } catch (const CException&) {
        m_lastError = "Not a valid firmware update file.";
        ar.Abort();
        return 0;
    }
    for (POSITION pos = m_fileList.GetHeadPosition(); pos;) {
        const CString packed = m_fileList.GetNext(pos);
        try {
            // A throw while packing a file falls through to the same error as a false return.
            if (SerializeFileInArchive(ar, packed, FALSE, nullptr, kMaxPackedFileBytes))
                continue;
        } catch (const CException&) {
        }
        m_lastError = "Error loading kernel and firmware files.";
        ar.Abort();
        return 0;
    }
    ar.Close();
    return 1;
}

int CSerialFlashProgrammerScript::ReadUpdateFile(const CString& path, const CString& folder, const CString& shownName)
{
    m_lastError.Empty();
    SetFileFolder(folder);
    // The user hears of the file he chose, not of the copy read in its stead.
    const CString shown = shownName.IsEmpty() ? path : shownName;
    CFile file;
    CRegularFile::Refusal refused;
    // OpenToRead is given kMaxUpdateFileBytes as its limit; a refusal is turned into an errno so
    // the message reads like an open failure.
    if (!file.OpenToRead(path, kMaxUpdateFileBytes, refused)) {
        m_lastError = OpenFailureText(shown, "input", CRegularFile::ErrnoOf(refused));
        return 0;
    }
    // Unpacked into a folder of its own first: a refused update file leaves the
    // folder as it was, files of the same names included.
    CString staging = m_fileFolder + ".kvunpackXXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer with a unique suffix and creates the folder;
    // placing it inside the target folder keeps the later rename within one file system, where
    // rename can work.
    if (!mkdtemp(staging.GetBuffer(0))) {
        m_lastError = "Could not build temporary files.";
        return 0;
    }
    staging += '/';
    CStringList names;
    UpdateFileHead head;
    const int result =
        ReadArchive(file, staging, names, head, shown) && MoveUnpacked(staging, names)
            ? 1
            : 0;
    // The staging folder is removed whether or not unpacking succeeded, taking any unmoved files
    // with it.
    DeleteFolderTree(staging);
    // Version, constants, script and count change only after every file is in place, so a refused
    // update file leaves the previous script as it was.
    if (result) {
        m_version = head.version;
        m_constants = head.constants;
        m_script = head.script;
        m_fileCount = head.count;
    }
    return result;
}

int CSerialFlashProgrammerScript::MoveUnpacked(const CString& staging, const CStringList& names)
{
    for (POSITION pos = names.GetHeadPosition(); pos;) {
        const CString& name = names.GetNext(pos);
        // On POSIX, std::rename replaces an existing file of the same name in the folder.
        if (std::rename(staging + name, m_fileFolder + name) != 0) {
            m_lastError = "Could not build temporary files.";
            return 0;
        }
    }
    return 1;
}

int CSerialFlashProgrammerScript::ReadArchive(CFile& file, const CString& staging, CStringList& names,
                                              UpdateFileHead& head, const CString& shownName)
{
    CArchive ar(&file, CArchive::load, 4096);
    CMapStringToString& constants = head.constants;
    CString& script = head.script;
    int& version = head.version;
    int& count = head.count;
    try {
        CString magic;
        ar >> magic;
        // A wrong magic or a negative count is thrown as an archive exception, so both end in the
        // same "not valid" message as a header that is cut short.
        if (magic != kUpdateFileMagic)
            ar.ThrowArchive(CArchiveException::badClass);
        ar >> version;
        constants.Serialize(ar);
        ar >> script >> count;
        if (count < 0)
            ar.ThrowArchive(CArchiveException::badIndex);
    } catch (const CException&) {
        m_lastError.Format("\"%s\" is not a valid Quorvex firmware update file.",
                           CRegularFile::ShowableName(shownName).GetString());
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        CString why;
        try {
            // The stored name and length are looked at before anything is written (the
            // archive reads straight from the file, so the file can step back).
            const ULONGLONG recordStart = file.GetPosition();
            CString name;
            ULONGLONG length = 0;
            ar >> name >> length;
            file.Seek(static_cast<LONGLONG>(recordStart), CFile::begin);
            // Only a record that passes WhyNotUnpacked is unpacked into the staging folder; its
            // name is then remembered so that a later duplicate is caught and MoveUnpacked knows
            // what to move.
            why = WhyNotUnpacked(name, length, names);
            if (why.IsEmpty()) {
                if (!SerializeFileInArchive(ar, staging, TRUE, nullptr, kMaxPackedFileBytes)) {
                    m_lastError = "Could not build temporary files.";
                    return 0;
                }
                names.AddTail(name);
                continue;
            }
        } catch (const CArchiveException&) {
            why = "it ends too early (the file is cut short)";
        } catch (const CException&) {
            // A file being unpacked that could not be written (a full disk, say).
            m_lastError = "Could not build temporary files.";
            return 0;
        }
        m_lastError.Format("The firmware update file \"%s\" is damaged: %s.", shownName.GetString(), why.GetString());
        return 0;
    }
    return 1;
}

// Tests run in order and the first that fails is given: a NUL byte, then a name that is not bare,
// then a name already unpacked, then a length over kMaxPackedFileBytes. The NUL test comes first
// so its message is the specific one, although IsBareFileName would reject such a name too.
CString CSerialFlashProgrammerScript::WhyNotUnpacked(const CString& name, ULONGLONG length, const CStringList& names)
{
    CString why;
    if (std::memchr(name.GetString(), '\0', static_cast<size_t>(name.GetLength())))
        why = "a packed file's name holds a NUL byte";
    else if (!IsBareFileName(name))
        why.Format("the packed name \"%s\" is not a plain file name", name.GetString());
    else if (names.Find(name))
        why.Format("it holds \"%s\" twice", name.GetString());
    else if (length > kMaxPackedFileBytes)
        why.Format("the packed file \"%s\" is larger than %llu bytes", name.GetString(), kMaxPackedFileBytes);
    return why;
}
