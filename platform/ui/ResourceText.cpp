/*
 * Reads the program's text resources from the resources folder, parses their shared line syntax,
 * and loads bitmap and icon resources by number. SplitResourceText turns a text into numbered
 * lines of words, with ReadQuoted handling quoted words; AfxReadResourceFiles gathers every file
 * with one extension, sorted by name, and AfxFindTextResource runs a caller's parser over them in
 * that order until one reports the id found. Bitmaps and icons are PNG files named by decimal id
 * under subfolders of the same folder.
 */
#include "ResourceText.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <dirent.h>
#include <string>

#include "Bitmap.h"
#include "DialogTemplate.h"
#include "platform/core/RegularFile.h"
#include "WndImpl.h"

namespace {
// Starts with p on the opening quote and leaves it past the closing one; a line end or the text's
// end first gives false. Only \t and \n are escapes, so \x stays as the two characters; "say
// ""hi""" reads as say "hi".
bool ReadQuoted(const char*& p, CString& word)
{
    ++p;  // the opening quote
    for (;;) {
        if (*p == '\0' || *p == '\n' || *p == '\r')
            return false;
        if (*p == '"') {
            if (p[1] != '"') {
                ++p;
                return true;
            }
            p += 2;
            word += '"';
            continue;
        }
        if (*p == '\\' && (p[1] == 't' || p[1] == 'n')) {
            word += p[1] == 't' ? '\t' : '\n';
            p += 2;
            continue;
        }
        word += *p++;
    }
}
}  // namespace

bool SplitResourceText(const char* text, std::vector<ResourceLine>& lines, CString& error)
{
    lines.clear();
    // Every physical line is counted, blank and comment lines included, so error numbers match the
    // file; lines without words are dropped.
    int number = 1;
    const char* p = text ? text : "";
    while (*p) {
        ResourceLine line;
        line.number = number;
        while (*p == ' ' || *p == '\t')
            ++p;
        // Only a '#' as a line's first non-blank character starts a comment; one inside a line is
        // part of a word.
        const bool comment = *p == '#';
        while (*p && *p != '\n') {
            // Carriage returns are skipped anywhere, so CRLF files split the same as LF ones.
            if (comment || *p == '\r') {
                ++p;
                continue;
            }
            if (*p == ' ' || *p == '\t') {
                ++p;
                continue;
            }
            CString word;
            if (*p == '"') {
                // An empty quoted word ("") is still pushed as a word.
                if (!ReadQuoted(p, word)) {
                    error.Format("line %d: a quoted text is not closed", number);
                    return false;
                }
            } else {
                // A quote inside an unquoted word is literal: a"b is one word.
                while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                    word += *p++;
            }
            line.words.push_back(word);
        }
        if (*p == '\n')
            ++p;
        if (!line.words.empty())
            lines.push_back(std::move(line));
        ++number;
    }
    return true;
}

std::vector<std::pair<CString, CString>> AfxReadResourceFiles(const char* extension, CString* refused)
{
    std::vector<std::pair<CString, CString>> files;
    const CString folder = AfxGetResourceFolder();
    const CString suffix = CString(".") + extension;
    DIR* dir = opendir(folder);
    if (!dir)
        return files;
    while (dirent* entry = readdir(dir)) {
        const CString name = entry->d_name;
        // The name must be longer than the suffix, so a file named just ".menu" is skipped.
        if (name.GetLength() <= suffix.GetLength() || name.Right(suffix.GetLength()) != suffix)
            continue;
        const CString path = folder + "/" + name;
        std::string text;
        CRegularFile::Refusal why;
        if (CRegularFile::ReadWhole(path, kLargestResourceFile, text, why))
            files.emplace_back(name, CString(text.c_str()));
        else if (refused)
            *refused += (refused->IsEmpty() ? "" : " ") + CRegularFile::Describe(path, why, "a resource file");
    }
    closedir(dir);
    // readdir gives no set order; sorting makes the search order of AfxFindTextResource the same
    // on every run.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first.Compare(b.first) < 0; });
    return files;
}

bool ParseResourceId(const CString& word, UINT& id)
{
    // Five digits at most keeps the arithmetic from overflowing before the range check; "00042"
    // passes, "65536" fails on range and "000001" on length.
    if (word.IsEmpty() || word.GetLength() > 5)
        return false;
    UINT value = 0;
    for (int i = 0; i < word.GetLength(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return false;
        value = value * 10 + static_cast<UINT>(word[i] - '0');
    }
    if (value > 65535)
        return false;
    id = value;
    return true;
}

CString AfxGetBitmapResourcePath(UINT id)
{
    CString path;
    path.Format("%s/bitmaps/%u.png", AfxGetResourceFolder().GetString(), id);
    return path;
}

BOOL AfxLoadBitmapResource(CBitmap& bitmap, UINT id) { return bitmap.LoadImage(AfxGetBitmapResourcePath(id)); }

namespace {
QIcon IconResource(UINT id)
{
    CString path;
    path.Format("%s/icons/%u.png", AfxGetResourceFolder().GetString(), id);
    QIcon icon(kvui::ToQ(path));
    // A QIcon made from a path is not null even when the file is missing; no available sizes is
    // taken as missing, so callers can test isNull.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}
}  // namespace

BOOL AfxSetWindowIcon(CWnd* window, UINT id)
{
    CWndImpl* impl = window ? window->GetImpl() : nullptr;
    if (!impl || !impl->widget)
        return FALSE;
    const QIcon icon = IconResource(id);
    if (icon.isNull())
        return FALSE;
    impl->widget->setWindowIcon(icon);
    return TRUE;
}

BOOL AfxSetProgramIcon(UINT id)
{
    const QIcon icon = IconResource(id);
    // The program icon needs an application object to set it on.
    if (icon.isNull() || !qApp)
        return FALSE;
    QApplication::setWindowIcon(icon);
    return TRUE;
}

BOOL AfxWindowShowsIcon(CWnd* window)
{
    CWndImpl* impl = window ? window->GetImpl() : nullptr;
    // The top-level window's icon, which falls back to the program's icon when it has none of its
    // own.
    return impl && impl->widget && !impl->widget->window()->windowIcon().isNull();
}

bool AfxFindTextResource(const char* extension, const char* what, UINT id, const ResourceParser& parse,
                         CString& error)
{
    CString refused;
    // The first file reporting the id wins; a parse error in an earlier file ends the search even
    // if a later file holds the id.
    for (const auto& [name, text] : AfxReadResourceFiles(extension, &refused)) {
        bool found = false;
        CString why;
        if (!parse(text, found, why)) {
            error = name + ", " + why;
            return false;
        }
        if (found)
            return true;
    }
    error.Format("%s %u not found", what, id);
    if (!refused.IsEmpty())
        error += ": " + refused;  // it may have been in the file refused
    return false;
}

bool AfxParseTextResource(const char* text, const char* what, UINT id, const ResourceParser& parse, CString& error)
{
    bool found = false;
    // Here a parse error is passed on unchanged, naming no file.
    if (!parse(text, found, error))
        return false;
    if (!found)
        error.Format("%s %u not found", what, id);
    return found;
}
