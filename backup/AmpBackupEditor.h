// CAmpBackupEditor: what the backup engine needs of the program editor for a
// download, upload or report to the editor.
#pragma once

class CAmpBackupEditor {
public:
    virtual ~CAmpBackupEditor() = default;

    // Reads a text file into the editor, replacing its text or appending to it.
    virtual int LoadTextFile(const char* path, int replace) = 0;
    // Writes the editor's text to the exchange file at path, whole; a link at that name, the
    // program's own, is replaced and never followed. Non-zero on success.
    virtual int SaveExchangeFile(const char* path) = 0;
    virtual void SetTransferBusy(int busy) = 0;
};
