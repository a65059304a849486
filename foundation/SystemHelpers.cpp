#include "SystemHelpers.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "FileHelpers.h"
#include "platform/core/Process.h"
#include "platform/io/NetworkStatus.h"
#include "platform/core/SpecialFolders.h"

int GetDocumentsFolder(CString& folder)
{
    char path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, TRUE))
        return 0;
    folder = path;
    return 1;
}

CString GetUserFilesFolder()
{
    CString documents;
    if (!GetDocumentsFolder(documents) || documents.IsEmpty())
        return CString();
    if (documents.Right(1) != "/")
        documents += "/";
    const CString folder = documents + "Korvane";
    AfxCreateFolders(folder);
    return folder + "/";
}

int GetWindowsVersionCode()
{
    return 8;
}

int RunProcessCaptured(const char* commandLine, CString& output, int& exitCode)
{
    // A file without a name, each command its own: a file at a name known beforehand could
    // be a link that another user of the folder planted, and the output would go into the
    // file it names.
    const int fd = memfd_create("korvane-capture", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    const int status = AfxRunShellCommand(commandLine, fd);
    // Opened anew through its descriptor's name, the file is read from its start as text.
    CString path;
    path.Format("/proc/self/fd/%d", fd);
    const bool read = status >= 0 && ReadTextFile(path, output);
    close(fd);
    if (!read)
        return 0;
    exitCode = status;
    return 1;
}

int PingHost(const char* host)
{
    if (CNetworkStatusHook* hook = AfxGetNetworkStatusHook())
        return hook->PingHost(host);
    const CString command = "ping -c 1 -W 2 " + AfxShellQuote(host);
    CString output;
    int exitCode = -1;
    if (!RunProcessCaptured(command, output, exitCode) || exitCode != 0)
        return 0;
    for (const char* failure : {"not find", "unreachable", "timed out"}) {
        if (output.Find(failure) >= 0)
            return 0;
    }
    return 1;
}

int OpenInNotepad(const char* path)
{
    const char* editor = std::getenv("VISUAL");
    if (!editor || !*editor)
        editor = std::getenv("EDITOR");
    if (!editor || !*editor)
        editor = "xdg-open";
    // The editor setting may carry its own arguments, so it is left to the shell to split.
    const CString command = CString(editor) + " " + AfxShellQuote(path) + " </dev/null >/dev/null 2>&1 &";
    AfxRunShellCommand(command);
    return 1;
}
