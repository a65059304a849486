// CFileQueueItem: one open template of the template stack, read from its
// file or from a text it holds.
#pragma once

#include <cstdio>

#include "platform/core/String.h"

class CFileQueueItem {
public:
    CFileQueueItem(FILE* file, const CString& path);
    ~CFileQueueItem();
    CFileQueueItem(const CFileQueueItem&) = delete;
    CFileQueueItem& operator=(const CFileQueueItem&) = delete;

    FILE* m_file;
    CString m_path;
    CString m_name;  // the path's file name, as errors name the file: taken once, not at every error
    CString m_text;  // the bytes m_file reads when the template is held in memory
    unsigned m_line = 0;
};
