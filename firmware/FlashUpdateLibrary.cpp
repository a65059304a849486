/*
 * Binds a loaded flash update library to a CSerialFlashProgrammer. Link finds and loads the
 * library and fetches its interface and COFF reader entry points. LoadKernel opens a programming
 * handle, configures it and loads the kernel, and Erase and Program reuse that handle, so they
 * must come after it. The library reports through static callbacks that find this object in a
 * process-wide map from handle to binding. The text and reports they add are kept under m_lock
 * until WaitUntilDone delivers them to the owner on the polling thread. Public steps return 1 on
 * success and 0 on failure, with the reason in m_lastError.
 */
#include "FlashUpdateLibrary.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>
#include <unistd.h>

#include "FlashLibraryLocation.h"
#include "SerialFlashProgrammer.h"
#include "platform/core/Clock.h"
#include "platform/core/SingleLock.h"
#include "platform/core/SpecialFolders.h"
#include "platform/core/RegularFile.h"

namespace {

// WaitUntilDone sleeps this long between status polls.
constexpr DWORD kPollMs = 10;

// The library's reader refuses at opening both a file it cannot read and one that is no image.
// Only a regular file: a pipe at the name would hold the library's reader.
bool CanBeRead(const CString& path)
{
    // Used only after the library's open fails, to choose between "could not open" and "not a
    // valid file".
    CRegularFile::Refusal why;
    const int fd = CRegularFile::Open(path, SIZE_MAX, why);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Leads from a programming handle to its binding, for the callbacks.
CMutex& BindingsLock()
{
    // Function-local statics, so the lock and the map exist from their first use, including inside
    // callbacks.
    static CMutex lock;
    return lock;
}

std::map<PRG_HANDLE, CFlashUpdateLibrary*>& Bindings()
{
    static std::map<PRG_HANDLE, CFlashUpdateLibrary*> bindings;
    return bindings;
}

template <class T>
bool LookUp(HMODULE module, const char* name, T& entry)
{
    // GetProcAddress yields null for a name the module does not export.
    entry = reinterpret_cast<T>(GetProcAddress(module, name));
    return entry != nullptr;
}

}  // namespace

CFlashUpdateLibrary::CFlashUpdateLibrary(CSerialFlashProgrammer& owner) : m_owner(owner) {}

CFlashUpdateLibrary::~CFlashUpdateLibrary()
{
    Unlink();
}

// Returns 0, so callers can return Fail(...) as their own result.
int CFlashUpdateLibrary::Fail(const char* text)
{
    m_lastError = text;
    return 0;
}

CString CFlashUpdateLibrary::GetLog() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_log;
}

int CFlashUpdateLibrary::Link(const CString& libraryName)
{
    // Linking again first releases any library and handle from an earlier link.
    Unlink();
    const CString path = LocateFlashUpdateLibrary(libraryName, AfxGetModuleFolder());
    if (path.IsEmpty()) {
        m_lastError.Format("Could not find the flash update library \"%s\"", libraryName.GetString());
        // A bare name is searched for in folders, so the error lists them. A name with a path is
        // not.
        if (libraryName.Find('/') < 0)
            m_lastError += " (looked in " + FlashUpdateLibraryFolders(AfxGetModuleFolder()) + ")";
        m_lastError += ".";
        return 0;
    }
    m_module = LoadLibrary(path);
    if (!m_module) {
        m_lastError.Format("Could not load the flash update library \"%s\": %s", path.GetString(),
                           GetLibraryError().GetString());
        return 0;
    }
    PRG_GET_INTERFACE getInterface = nullptr;
    // Short-circuits on a missing export, a nonzero result, a null interface or any missing COFF
    // entry point. Unlink then frees the module, so no partial link remains.
    if (!LookUp(m_module, "PRG_GetInterface", getInterface) || getInterface(&m_interface) != 0 ||
        !m_interface || !LookUpEntryPoints()) {
        Unlink();
        return Fail("Could not link to flash update DLL.");
    }
    return 1;
}

bool CFlashUpdateLibrary::LookUpEntryPoints()
{
    return LookUp(m_module, "PRG_SetReportCallBack", m_setReportCallback) &&
           LookUp(m_module, "COFFR_FileOpen", m_coff.FileOpen) &&
           LookUp(m_module, "COFFR_FileClose", m_coff.FileClose) &&
           LookUp(m_module, "COFFR_GetFileHdr", m_coff.GetFileHdr) &&
           LookUp(m_module, "COFFR_GetOptionalHdr", m_coff.GetOptionalHdr) &&
           LookUp(m_module, "COFFR_GetSectionHdr", m_coff.GetSectionHdr) &&
           LookUp(m_module, "COFFR_IsLoadSection", m_coff.IsLoadSection) &&
           LookUp(m_module, "COFFR_FindMaxLoadSectionSize", m_coff.FindMaxLoadSectionSize) &&
           LookUp(m_module, "COFFR_GetSectData", m_coff.GetSectData) &&
           LookUp(m_module, "COFFR_LoadStrings", m_coff.LoadStrings) &&
           LookUp(m_module, "COFFR_GetSymbolTableEntry", m_coff.GetSymbolTableEntry) &&
           LookUp(m_module, "COFFR_GetSymbolName", m_coff.GetSymbolName) &&
           LookUp(m_module, "COFFR_FindMaxLnno", m_coff.FindMaxLnno) &&
           LookUp(m_module, "COFFR_GetSectLnno", m_coff.GetSectLnno);
}

void CFlashUpdateLibrary::Unlink()
{
    // The handle and image are closed through the library, so this must happen before the module
    // is freed.
    CloseHandle();
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_interface = nullptr;
    m_setReportCallback = nullptr;
    m_coff = CoffReader();
    CSingleLock lock(&m_lock, TRUE);
    // Reports that were never delivered are dropped with the library.
    m_reports.RemoveAll();
}

bool CFlashUpdateLibrary::OpenHandle()
{
    // Only one programming handle is open at a time.
    CloseHandle();
    PRG_HANDLE handle = nullptr;
    if (m_interface->Open(&handle) != 0 || !handle)
        return false;
    {
        CSingleLock lock(&BindingsLock(), TRUE);
        // Registered before the callbacks are set, so the first callback already finds its
        // binding.
        Bindings()[handle] = this;
    }
    m_handle = handle;
    // If a callback cannot be set, the handle stays in m_handle and is closed by the next
    // CloseHandle or Unlink.
    return m_interface->SetTextCallback(m_handle, &CFlashUpdateLibrary::OnText) == 0 &&
           m_setReportCallback(m_handle, &CFlashUpdateLibrary::OnReport) == 0;
}

void CFlashUpdateLibrary::CloseHandle()
{
    if (!m_handle)
        return;
    // An image left open by Program is closed through the same library before the handle.
    if (m_imageFile)
        m_coff.FileClose(m_imageFile);
    m_imageFile = nullptr;
    m_interface->Close(m_handle);
    // After this no callback of the library reaches this binding.
    CSingleLock lock(&BindingsLock(), TRUE);
    Bindings().erase(m_handle);
    m_handle = nullptr;
}

CFlashUpdateLibrary* CFlashUpdateLibrary::FindBinding(PRG_HANDLE handle)
{
    // The caller must hold BindingsLock, as OnText and OnReport do.
    auto found = Bindings().find(handle);
    return found == Bindings().end() ? nullptr : found->second;
}

void CFlashUpdateLibrary::OnText(PRG_HANDLE handle, const char* text)
{
    // Holding the bindings lock while appending keeps CloseHandle from removing the binding
    // mid-append. The locks are always taken bindings first, then m_lock.
    CSingleLock bindings(&BindingsLock(), TRUE);
    if (CFlashUpdateLibrary* binding = FindBinding(handle)) {
        CSingleLock lock(&binding->m_lock, TRUE);
        // A null text adds nothing.
        binding->m_log += text ? text : "";
    }
}

void CFlashUpdateLibrary::OnReport(PRG_HANDLE handle, int kind, int value, const char* text)
{
    CSingleLock bindings(&BindingsLock(), TRUE);
    if (CFlashUpdateLibrary* binding = FindBinding(handle)) {
        CSingleLock lock(&binding->m_lock, TRUE);
        binding->m_reports.AddTail(CFlashProgReport(kind, value, text ? text : ""));
    }
}

bool CFlashUpdateLibrary::DeliverReports()
{
    // Takes the queued reports under the lock and delivers them after releasing it, so callbacks
    // can keep queueing while the owner handles them.
    CFlashProgReportList pending;
    {
        CSingleLock lock(&m_lock, TRUE);
        pending.AddTail(&m_reports);
        m_reports.RemoveAll();
    }
    for (POSITION pos = pending.GetHeadPosition(); pos;) {
        const CFlashProgReport& report = pending.GetNext(pos);
        // Report kinds not listed here are dropped.
        switch (report.m_kind) {
        case PRG_REPORT_ACTION:
            m_owner.ReportAction(report.m_text);
            break;
        case PRG_REPORT_STATUS:
            m_owner.ReportStatus(report.m_text);
            break;
        case PRG_REPORT_BEGIN_PROGRESS:
            m_owner.BeginProgress(report.m_value, report.m_text);
            break;
        case PRG_REPORT_PROGRESS:
            m_owner.ReportProgress(report.m_value, report.m_text);
            break;
        case PRG_REPORT_ERROR:
            m_owner.ReportError(report.m_text);
            break;
        case PRG_REPORT_DEBUG:
            // Debug reports go only to an owner that has a report callback.
            if (CSerialFlashProgrammerReportCB* callback = m_owner.GetReportCallback())
                callback->ReportDebug(report.m_text);
            break;
        default:
            break;
        }
    }
    // True when at least one report was delivered.
    return !pending.IsEmpty();
}

bool CFlashUpdateLibrary::WaitUntilDone(const Pump& pump)
{
    int status = PRG_STATUS_BUSY;
    while ((status = m_interface->GetStatus(m_handle)) == PRG_STATUS_BUSY) {
        // Pumps only on rounds with no reports to deliver.
        if (!DeliverReports() && pump)
            pump();
        Sleep(kPollMs);
    }
    // Delivers reports queued just before the status left busy.
    DeliverReports();
    // Any final status other than done counts as failure.
    return status == PRG_STATUS_DONE;
}

bool CFlashUpdateLibrary::Configure(const CString& settings)
{
    return m_interface->Configure(m_handle, settings) == 0;
}

int CFlashUpdateLibrary::LoadKernel(const CString& kernelPath, const CString& portName, unsigned int baudRate,
                                    const Pump& pump)
{
    if (!IsLinked())
        return Fail("Could not link to flash update DLL.");
    const char* path = kernelPath.GetString();
    CString port;
    // Each settings string is a comma-separated list of name=value pairs. The kernel path serves
    // as the erase, verify and programming file.
    port.Format("EmuPortAddr=CF,EmuSerialPortName=%s,EmuBaudRate=%u,", portName.GetString(), baudRate);
    CString erase;
    erase.Format("PrgEraseFileName=%s,PrgVerifyFileName=%s,PrgEraseTimeout=0,PrgEraseOption1=0x00ff,"
                 "PrgEraseOption2=0x099,PrgEraseOption3=0x3,PrgEraseOption4=0x500,",
                 path, path);
    CString program;
    program.Format("PrgProgrammingFileName=%s,PrgProgrammingTimeout=0,PrgProgrammingOption1=0x0,"
                   "PrgProgrammingOption2=0x0,PrgProgrammingOption3=0x0,PrgProgrammingOption4=0x0,",
                   path);
    CString verify;
    verify.Format("PrgProgrammingFileName=%s,PrgVerifyTimeout=0,PrgVerifyOption1=0x0,PrgVerifyOption2=0x0,"
                  "PrgVerifyOption3=0x0,PrgVerifyOption4=0x0,",
                  path);
    // Runs in order: open the handle, configure the port, erase, programming and verify settings,
    // start the load, then wait. The first failure stops the chain.
    if (!OpenHandle() || !Configure(port) || !Configure(erase) || !Configure(program) || !Configure(verify) ||
        m_interface->StartKernelLoad(m_handle) == 1 || !WaitUntilDone(pump))
        return Fail("Failed to load kernal.");
    return 1;
}

int CFlashUpdateLibrary::Erase(const Pump& pump)
{
    // Needs the handle opened by LoadKernel.
    if (!m_handle)
        return Fail("Could not erase flash.");
    m_owner.ReportStatus("Erasing Flash");
    if (m_interface->Erase(m_handle) == 0 || !WaitUntilDone(pump))
        return Fail("Could not erase flash.");
    return 1;
}

int CFlashUpdateLibrary::Program(const CString& imagePath, int verify, const Pump& pump)
{
    if (!m_handle)
        return Fail("Could not update firmware.");
    m_owner.ReportStatus(verify ? "Verifying Firmware Load" : "Loading Firmware");
    // The image handle is kept in m_imageFile while in use, so CloseHandle can close it if it is
    // left open.
    if (m_coff.FileOpen(imagePath, &m_imageFile) != 0 || !m_imageFile) {
        m_imageFile = nullptr;
        return Fail(CanBeRead(imagePath) ? "Not a valid firmware file." : "Could not open firmware file.");
    }
    const bool programmed = ProgramSections(m_imageFile, verify, pump);
    m_coff.FileClose(m_imageFile);
    m_imageFile = nullptr;
    return programmed ? 1 : Fail("Could not update firmware.");
}

int CFlashUpdateLibrary::CheckImage(const CString& imagePath)
{
    if (!IsLinked())
        return Fail("Could not link to flash update DLL.");
    COFFR_FILE_HANDLE file = nullptr;
    CString error;
    // When the library's open fails but the file can be read, this falls through to the "not a
    // valid firmware file" message.
    if (m_coff.FileOpen(imagePath, &file) != 0 || !file) {
        if (!CanBeRead(imagePath)) {
            error.Format("Could not open firmware file \"%s\".", imagePath.GetString());
            return Fail(error);
        }
    } else {
        COFFR_FILE_HDR header{};
        unsigned long largest = 0;
        // The file is valid only if both the header and the largest load section size can be read.
        const bool readable = m_coff.GetFileHdr(file, &header) == 0 && m_coff.FindMaxLoadSectionSize(file, &largest) == 0;
        m_coff.FileClose(file);
        if (readable)
            return 1;
    }
    error.Format("Firmware file \"%s\" is not a valid firmware file.", imagePath.GetString());
    return Fail(error);
}

bool CFlashUpdateLibrary::ProgramSections(COFFR_FILE_HANDLE file, int verify, const Pump& pump)
{
    COFFR_FILE_HDR header{};
    unsigned long largest = 0;
    if (m_coff.GetFileHdr(file, &header) != 0 || m_coff.FindMaxLoadSectionSize(file, &largest) != 0)
        return false;
    // Sized from the largest load section: largest * 2 + 10, so 1000 gives 2010 bytes.
    std::vector<unsigned char> buffer(largest * 2 + 10);
    // Programming and verifying share the loop below, and only the block function differs.
    auto block = verify ? m_interface->VerifyBlock : m_interface->ProgramBlock;
    // Sections are numbered from 1 to the count; the last one is loaded too.
    for (int section = 1; section <= header.sectionCount; ++section) {
        if (m_coff.IsLoadSection(file, section) == COFFR_NOT_LOAD_SECTION)
            continue;
        unsigned long address = 0;
        unsigned int page = 0;
        unsigned long length = 0;
        if (m_coff.GetSectData(file, section, buffer.data(), buffer.size(), &address, &page, &length) != 0)
            return false;
        // Each block must finish before the next section is read, so only one block is in flight
        // at a time.
        if (block(m_handle, address, page, length, buffer.data()) == 1 || !WaitUntilDone(pump))
            return false;
    }
    return true;
}
