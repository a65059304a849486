// CRegularFile: the one way the program opens a file to read it, whether the user chose it or
// it is one of the program's own. Only a regular file is opened, and never by waiting on it: a
// pipe, a device, a socket or a folder at the name is refused at once, and so is a file larger
// than its format can be, so no reader hangs on a pipe or fills memory from /dev/zero.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/core/String.h"

class CRegularFile {
public:
    enum class Fault { None, CannotOpen, Folder, Special, TooLarge, CannotRead };
    struct Refusal {
        Fault fault = Fault::None;
        int osError = 0;  // with CannotOpen and CannotRead
        size_t limit = 0;  // with TooLarge
        // Nothing at the name: for many readers no file yet, not a fault.
        bool Missing() const { return fault == Fault::CannotOpen && osError == ENOENT; }
    };

    // A descriptor open for reading (blocking reads, close-on-exec), or -1 with why.
    static int Open(const CString& path, size_t maxBytes, Refusal& why);
    // The errno value that stands for a refusal where only an OS error can be told.
    static int ErrnoOf(const Refusal& why);
    // The same as a stdio stream ("rb"); null with why.
    static FILE* OpenStream(const CString& path, size_t maxBytes, Refusal& why);
    // A log to append lines to ("a"), or to start afresh (truncate, "w"): made when missing, and
    // only ever a regular file, so a pipe at the log's name never holds the program up.
    static FILE* OpenLog(const CString& path, bool truncate, Refusal& why);
    // The whole file, read to its end and never past maxBytes; false with why.
    static bool ReadWhole(const CString& path, size_t maxBytes, std::string& bytes, Refusal& why);
    // One sentence naming the file (readably, whatever bytes its name holds) and the reason;
    // `kind` names what the file was meant to be ("a layout file").
    static CString Describe(const CString& path, const Refusal& why, const char* kind);
    // The reason alone, as a clause about the file ("it is a folder"), for a sentence of the caller's.
    static CString Reason(const Refusal& why);
    // The name as it can be shown: bytes that are no UTF-8 are shown as Latin-1 characters.
    static CString ShowableName(const CString& path);
    // The path on disk that a name typed as shown stands for: as typed when something is there,
    // else each missing part taken for the one name in its folder shown so (or that `alsoMatches`,
    // when given, takes for it).
    static CString PathOfShown(const CString& typed, bool (*alsoMatches)(const char* name, const std::string& part) = nullptr);
};
