/*
 * Reads a tutorial's page list and its index file. Both are line-based text files opened through
 * CRegularFile::OpenStream with a size limit. ForEachLineOf passes each trimmed line that is
 * neither blank nor a ";" line to a callback, until the callback returns false. ReadFile hands
 * each line to ReadLine, which pulls NAME="value" fields and fills a missing URL from the index
 * built by ReadTutorIndex. ReadLine also records page ids by position for FindPageId, and GetPage
 * looks pages up by that position.
 */
#include "TutorPageList.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/core/RegularFile.h"
#include "platform/core/StdioFile.h"

namespace {
// A list of a few hundred pages is some KiB; a larger file is none.
constexpr size_t kLargestPageList = size_t{4} << 20;

FILE* OpenList(const char* path)
{
    CRegularFile::Refusal why;
    return CRegularFile::OpenStream(path, kLargestPageList, why);
}

// Reads lines as the tutorial files were always read: at most size-1 bytes a
// line (a longer one continues as the next), trimmed, blank and ";" lines skipped.
// The file is closed here.
template <typename Fn>
bool ForEachLineOf(FILE* file, int size, Fn&& take)
{
    SkipUtf8ByteOrderMark(file);
    std::string buffer(static_cast<size_t>(size), '\0');
    bool going = true;
    // fgets stops at size-1 bytes, so a longer line arrives in pieces, each trimmed and handled as
    // its own line.
    while (going && std::fgets(buffer.data(), size, file)) {
        CString line(buffer.c_str());
        line.Trim();
        if (line.IsEmpty() || line[0] == ';')
            continue;
        going = take(line);
    }
    std::fclose(file);
    return going;
}

template <typename Fn>
bool ForEachLine(const char* path, int size, Fn&& take)
{
    FILE* file = OpenList(path);
    return file && ForEachLineOf(file, size, std::forward<Fn>(take));
}
}  // namespace

// Finds NAME= and takes the text between the next two quotes: for TITLE="Intro" URL="a.htm",
// FieldOf(line, "URL") gives a.htm. A missing name or quote gives an empty string, the same as an
// empty value.
CString CTutorPageList::FieldOf(const CString& line, const char* name)
{
    const int at = line.Find(CString(name) + "=");
    if (at < 0)
        return CString();
    const int open = line.Find('"', at);
    if (open < 0)
        return CString();
    const int close = line.Find('"', open + 1);
    if (close < 0)
        return CString();
    return line.Mid(open + 1, close - open - 1);
}

void CTutorPageList::ReadLine(const CString& line, const CMapStringToString& index)
{
    const CString topic = FieldOf(line, "TOPIC");
    // The last non-empty TOPIC read wins.
    if (!topic.IsEmpty())
        m_topic = topic;
    CTutorPage page{FieldOf(line, "URL"), FieldOf(line, "TITLE"), FieldOf(line, "DLGID"), FieldOf(line, "PAGEID")};
    // The id maps to the index the next added page gets, so a line with only a PAGEID names the
    // page on a later line.
    if (!page.m_pageId.IsEmpty())
        m_pageIds[page.m_pageId] = static_cast<int>(GetCount());
    if (page.m_title.IsEmpty() && page.m_url.IsEmpty() && page.m_windowName.IsEmpty())
        return;
    // A window name with no URL takes its URL from the index; with no index entry the page keeps
    // an empty URL.
    if (page.m_url.IsEmpty() && !page.m_windowName.IsEmpty()) {
        CString fromIndex;
        if (index.Lookup(page.m_windowName, fromIndex))
            page.m_url = fromIndex;
    }
    AddTail(page);
}

int CTutorPageList::ReadFile(const char* path, const CMapStringToString& index)
{
    FILE* file = OpenList(path);
    // ReadFile returns 0 only when no stream opens; the callback always returns true, so every
    // line is read.
    if (!file)
        return 0;
    m_pageIds.clear();
    ForEachLineOf(file, 3000, [&](const CString& line) {
        ReadLine(line, index);
        return true;
    });
    return 1;
}

int CTutorPageList::FindPageId(const CString& id) const
{
    const auto found = m_pageIds.find(id);
    return found == m_pageIds.end() ? -1 : found->second;
}

const CTutorPage* CTutorPageList::GetPage(int index) const
{
    // The bounds check spares FindIndex a walk; the pointer is into the list's own node and lasts
    // while that page stays in the list.
    if (index < 0 || index >= GetCount())
        return nullptr;
    POSITION pos = FindIndex(index);
    return pos ? &GetAt(pos) : nullptr;
}

int ReadTutorIndex(const char* path, CMapStringToString& index)
{
    index.RemoveAll();
    // A line without a comma stops the read and gives 0, keeping the pairs read before it. A
    // repeated key keeps its last value. For example, "IDD_SETUP, setup.htm" maps IDD_SETUP to
    // setup.htm.
    return ForEachLine(path, 2200, [&](const CString& line) {
        const int comma = line.Find(',');
        if (comma < 0)
            return false;
        CString key = line.Left(comma);
        key.Trim();
        // The blank written after the comma by convention is skipped; a letter is not.
        int start = comma + 1;
        if (start < line.GetLength() && line[start] == ' ')
            ++start;
        CString value = line.Mid(start);
        value.Trim();
        index.SetAt(key, value);
        return true;
    }) ? 1 : 0;
}
