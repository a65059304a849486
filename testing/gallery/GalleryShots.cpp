/*
 * Saves pictures of windows as PNG files in a folder and writes an HTML index over them. Take and
 * TakeOpen go through Save, TakeStandard pictures the next standard dialog, and TakeModal shoots
 * the next modal window. Each of these ends in Record, which lists a picture only when its file
 * exists and is not empty. Each listed picture goes both into its object's own list and into one
 * list shared by the whole process, in the order it was taken. WriteIndex reads the shared list.
 */
#include "GalleryShots.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/ui/DialogPicture.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "testing/WindowShot.h"

namespace {
std::vector<GalleryShots::Shot>& Everything()
{
    // This is a function-local static, so the list is built on first use and is shared by every
    // GalleryShots object.
    static std::vector<GalleryShots::Shot> shots;
    return shots;
}

// Replaces the four characters that the index uses in markup; for example, a<b & "c" becomes
// a&lt;b &amp; &quot;c&quot;.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch; break;
        }
    }
    return out;
}

std::string FileNamePart(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-') ? ch : '-';
    return out;
}
}  // namespace

// An empty title falls back to the entry name.
GalleryShots::GalleryShots(std::string folder, std::string entry, std::string title)
    : m_folder(std::move(folder)), m_entry(std::move(entry)), m_title(title.empty() ? m_entry : std::move(title))
{
}

bool GalleryShots::Take(CWnd* window, const std::string& state) { return Save(window, state, true); }

bool GalleryShots::TakeOpen(CWnd* window, const std::string& state) { return Save(window, state, false); }

// For example, entry "Comm" with state "network module" gives "Comm-network-module.png".
std::string GalleryShots::FileOf(const std::string& state) const { return m_entry + "-" + FileNamePart(state) + ".png"; }

bool GalleryShots::Save(CWnd* window, const std::string& state, bool withDialog)
{
    // Pumping first lets pending painting and closes run before the picture is taken.
    AfxPumpMessages();
    // A window may close itself while the messages are handled (a splash's timer on a slow machine).
    if (window && !::IsWindow(window))
        window = nullptr;
    const std::string file = FileOf(state);
    const std::filesystem::path path = std::filesystem::path(m_folder) / file;
    std::error_code error;
    // The old file is removed first, so a stale picture cannot pass Record's existence check. The
    // error_code overload does not throw when no file is there.
    std::filesystem::remove(path, error);
    // A null or destroyed window counts as not exported. withDialog chooses between SaveWindowPng
    // and SaveWindowImageFile, and the second counts as success only when it returns nonzero.
    const bool exported = window && (withDialog ? SaveWindowPng(window, path.string())
                                                : SaveWindowImageFile(window, path.string().c_str()) != 0);
    return Record(file, state, exported);
}

// Scripted mode is switched off around open so that a real standard dialog comes up, and it is
// then put back to its earlier value. The picture path is set before open and cleared after it.
// Because exported is passed as true, success rests only on the file being there.
bool GalleryShots::TakeStandard(const std::string& state, const std::function<void()>& open)
{
    const std::string file = FileOf(state);
    const std::filesystem::path path = std::filesystem::path(m_folder) / file;
    std::error_code error;
    std::filesystem::remove(path, error);
    const BOOL scripted = AfxIsScriptedMode();
    AfxSetScriptedMode(FALSE);
    kvtest::PictureNextStandardDialog(path.string().c_str());
    open();
    kvtest::PictureNextStandardDialog("");
    AfxSetScriptedMode(scripted);
    return Record(file, state, true);
}

bool GalleryShots::Record(const std::string& file, const std::string& state, bool exported)
{
    const std::filesystem::path path = std::filesystem::path(m_folder) / file;
    std::error_code error;
    // When exists fails, file_size is never called.
    const bool there = std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) > 0;
    // A failed EXPECT is recorded, but the test goes on, and the false return lets the caller
    // decide.
    EXPECT_TRUE(exported && there) << m_entry << " (" << state << ") was not exported to " << path;
    if (!exported || !there)
        return false;
    m_taken.push_back({file, m_entry, state, m_title});
    Everything().push_back(m_taken.back());
    return true;
}

const std::vector<GalleryShots::Shot>& GalleryShots::All() { return Everything(); }

// Writes the index to a temporary file and renames it over index.html only after a successful
// flush, so a failed write returns false before any rename. A heading is written whenever an entry
// differs from the one before it, so shots of one entry split by another entry get a second
// heading.
bool GalleryShots::WriteIndex(const std::string& folder)
{
    const std::filesystem::path path = std::filesystem::path(folder) / "index.html";
    const std::filesystem::path temporary = std::filesystem::path(folder) / "index.html.tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvane window gallery</title>\n"
               "<style>body{font-family:sans-serif} figure{display:inline-block;margin:12px;vertical-align:top}"
               " img{border:1px solid #999}</style></head><body>\n<h1>Korvane window gallery</h1>\n";
        std::string entry;
        for (const Shot& shot : Everything()) {
            if (shot.entry != entry) {
                entry = shot.entry;
                out << "<h2>" << Escaped(shot.title) << "</h2>\n";
            }
            out << "<figure><img src=\"" << Escaped(shot.file) << "\" alt=\"" << Escaped(shot.entry + " " + shot.state)
                << "\"><figcaption>" << Escaped(shot.entry) << ": " << Escaped(shot.state) << "</figcaption></figure>\n";
        }
        out << "</body></html>\n";
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    // True only when the rename reported no error.
    return !error;
}

bool GalleryShots::TakeModal(const std::string& state, const std::function<void()>& open)
{
    bool shown = false;
    // The hook is set before open, because open blocks inside the modal loop. The hook shoots the
    // window without its dialog frame and then clicks Cancel to end the loop.
    kvtest::OnNextModal([&](CWnd* dialog) {
        shown = true;
        TakeOpen(dialog, state);
        kvtest::Click(dialog->GetDlgItem(IDCANCEL));
    });
    open();
    // shown stays false when open brings up no modal window. The result of TakeOpen is not part of
    // the return value.
    EXPECT_TRUE(shown) << "no dialog came for " << state;
    return shown;
}
