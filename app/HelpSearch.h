// CHelpSearch: the help's full-text search: which help pages hold every word
// typed, as a page of links to them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/String.h"

class CHelpSearch {
public:
    struct Hit {
        CString page;
        CString title;
    };

    // folder: the help folder (ending in '/'); pages: topic -> page[#anchor]. Reads every page.
    CHelpSearch(const CString& folder, const std::map<int, CString>& pages);
    // Reads again the pages whose file changed since they were read; the others are kept.
    void Refresh();
    // Pages read from their files so far (for tests: a refresh reads only what changed).
    int GetReadCount() const { return m_reads; }
    // The pages whose text holds every word of `words` (any case), in topic order.
    std::vector<Hit> Find(const CString& words) const;
    // The results as a page whose links lead to the help folder's files.
    CString ResultsPage(const CString& words) const;

private:
    struct Page {
        CString file;
        CString title;
        std::string text;  // lower case, without markup
        std::filesystem::file_time_type stamp{};
        std::uintmax_t size = 0;
        bool read = false;
    };
    void Read(Page& page);

    std::vector<Page> m_pages;
    CString m_folder;
    int m_reads = 0;
};
