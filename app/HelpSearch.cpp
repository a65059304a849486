/*
 * Searches help pages by words. The constructor gathers each distinct page file from the topic
 * map, and every page is read into lower-case plain text along with its title. Refresh rereads
 * only the pages whose modification time or size differ from what was recorded, and counts each
 * read. Find keeps the pages whose text contains every typed word as a substring. ResultsPage
 * wraps those hits in an HTML list of links into the help folder, or shows a no-match note
 * pointing at the index.
 */
#include "HelpSearch.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <sstream>

#include "platform/core/RegularFile.h"

namespace {
// A help page is some KiB; a larger file is none of ours and is searched as empty.
constexpr size_t kLargestPage = size_t{4} << 20;

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127, which as plain char
    // would be negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Entity {
    const char* name;
    char plain;
};
constexpr Entity kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};

// The text a reader sees: tags dropped, the few entities the pages use decoded, in one pass.
std::string PlainText(const std::string& html)
{
    std::string text;
    text.reserve(html.size());
    bool inTag = false;
    for (size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            // Everything from '<' through the next '>' is dropped, and each '>' adds a space so
            // words on either side of a tag stay apart, e.g. "a<br>b" becomes "a b".
            inTag = true;
        } else if (c == '>') {
            inTag = false;
            text += ' ';
        } else if (inTag) {
            continue;
        } else if (c != '&') {
            text += c;
        } else {
            // An '&' that starts none of the known entities is kept as it is. A match adds its
            // character and skips the rest of the entity, e.g. "&lt;" advances i by 3, so the
            // loop's ++i lands just after ';'.
            const Entity* found = nullptr;
            for (const Entity& entity : kEntities)
                if (html.compare(i, std::char_traits<char>::length(entity.name), entity.name) == 0)
                    found = &entity;
            text += found ? found->plain : c;
            if (found)
                i += std::char_traits<char>::length(found->name) - 1;
        }
    }
    return text;
}

std::string TitleOf(const std::string& html)
{
    // Only the first open and close tags count; a missing tag, or a close tag before the open,
    // gives an empty title. The 7 skipped below is the length of "<title>".
    const size_t start = html.find("<title>");
    const size_t end = html.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return std::string();
    return html.substr(start + 7, end - start - 7);
}

CString Escaped(const CString& text)
{
    std::string out;
    for (const char c : std::string(text.GetString()))
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return CString(out.c_str());
}
}  // namespace

CHelpSearch::CHelpSearch(const CString& folder, const std::map<int, CString>& pages) : m_folder(folder)
{
    std::set<CString> seen;
    for (const auto& [topic, page] : pages) {
        CString file = page;
        // Anchors are cut off so that several topics pointing into one file share one page. The
        // set keeps the first occurrence in map order, which is ascending topic number.
        if (const int anchor = file.Find('#'); anchor >= 0)
            file = file.Left(anchor);
        if (seen.insert(file).second)
            m_pages.push_back({file, CString(), std::string()});
    }
    Refresh();
}

void CHelpSearch::Refresh()
{
    for (Page& page : m_pages) {
        std::error_code error;
        const std::filesystem::path path((m_folder + page.file).GetString());
        // When the time query fails, error stays set and size is 0, so the check below forces a
        // reread of that page.
        const auto stamp = std::filesystem::last_write_time(path, error);
        const auto size = error ? 0 : std::filesystem::file_size(path, error);
        // A page is kept only when it was read before and both stamp and size match; the call from
        // the constructor therefore reads every page.
        if (page.read && !error && stamp == page.stamp && size == page.size)
            continue;
        page.stamp = stamp;
        page.size = size;
        Read(page);
    }
}

void CHelpSearch::Read(Page& page)
{
    std::string html;
    CRegularFile::Refusal why;
    CRegularFile::ReadWhole(m_folder + page.file, kLargestPage, html, why);
    // Every read attempt is counted, whatever ReadWhole reports; this is the figure GetReadCount
    // returns.
    ++m_reads;
    page.read = true;
    page.title = TitleOf(html).c_str();
    page.text = Lower(PlainText(html));
}

std::vector<CHelpSearch::Hit> CHelpSearch::Find(const CString& words) const
{
    std::vector<std::string> wanted;
    // Words are split on whitespace after lower-casing, so matching ignores case; "Gain  TUNING"
    // gives the two words gain and tuning.
    std::istringstream split(Lower(words.GetString()));
    for (std::string word; split >> word;)
        wanted.push_back(word);
    std::vector<Hit> hits;
    // A query with no words lists nothing rather than every page.
    if (wanted.empty())
        return hits;
    for (const Page& page : m_pages)
        if (!page.text.empty() && std::all_of(wanted.begin(), wanted.end(),
                        [&](const std::string& word) { return page.text.find(word) != std::string::npos; }))
            hits.push_back({page.file, page.title});
    return hits;
}

CString CHelpSearch::ResultsPage(const CString& words) const
{
    const std::vector<Hit> hits = Find(words);
    // The typed words and the page titles are escaped before they go into the markup.
    CString html = "<html><head><title>Search</title></head><body><h1>Search: " + Escaped(words) + "</h1>";
    if (hits.empty())
        html += "<p>No help page holds every one of these words. Try fewer or shorter words, or the "
                "<a href=\"file://" + m_folder + "helpindex.html\">index</a>.</p>";
    else {
        html += "<ul>";
        for (const Hit& hit : hits)
            html += "<li><a href=\"file://" + m_folder + hit.page + "\">" + Escaped(hit.title) + "</a></li>";
        html += "</ul>";
    }
    return html + "</body></html>";
}
