/*
 * Keeps a script's sections as heap objects in play order and moves them to and from a script
 * file. LoadFile opens the file, deserializes a CDPropertyList through a CArchive and hands it to
 * ReadProperties, which rebuilds the list with one copy per section index. SaveFile goes the other
 * way, through WriteProperties and WriteArchiveFile. m_owns decides whether the destructor deletes
 * the sections; Release empties the list without deleting them.
 */
#include "ScriptSectionList.h"

#include <cstdlib>
#include <cstring>

#include "foundation/DPropertyList.h"
#include "foundation/FileHelpers.h"
#include "platform/core/Archive.h"
#include "platform/core/Exception.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"

CScriptSectionList::~CScriptSectionList()
{
    // Only an owning list deletes its sections; a non-owning one refers to sections that are
    // deleted elsewhere.
    if (m_owns)
        DeleteSections();
}

void CScriptSectionList::DeleteSections()
{
    // GetNext moves pos on before the delete runs, so each node is read once; RemoveAll then drops
    // the stale pointers.
    for (POSITION pos = GetHeadPosition(); pos;)
        delete GetNext(pos);
    RemoveAll();
}

int CScriptSectionList::ReadProperties(const CDPropertyList& bag)
{
    DeleteSections();
    CString countText;
    if (!bag.GetString("nSectionCount", countText))
        return 0;  // another kind of property bag
    // atol gives 0 for text that is not a number, so such a count reads as an empty script: "3"
    // gives 3, while "abc" gives 0 and returns 1 with no sections.
    const long count = std::atol(countText);
    if (count <= 0)
        return 1;
    // A count beyond what the bag holds would build sections out of nothing.
    if (count > bag.GetCount())
        return 0;
    // Every index is checked before any section is built, so a miss at index 2 of 3 leaves nothing
    // half-read in the list.
    for (int i = 0; i < count; ++i)
        if (!CScriptSection::HasAnyProperty(i, bag))
            return 0;
    for (int i = 0; i < count; ++i) {
        CScriptSection section;
        section.ReadProperties(i, bag);
        // AddCopy copies the stack section to the heap, and the list holds that copy.
        AddCopy(section);
    }
    return 1;
}

int CScriptSectionList::WriteProperties(CDPropertyList& bag) const
{
    CString count;
    count.Format("%d", static_cast<int>(GetCount()));
    bag.SetString("nSectionCount", count);
    int index = 0;
    // Indices run 0, 1, 2 in list order, which are the same indices ReadProperties reads back.
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNext(pos)->WriteProperties(index++, bag);
    return 1;
}

CScriptSection* CScriptSectionList::AddCopy(const CScriptSection& section)
{
    auto* copy = new CScriptSection(section);
    AddTail(copy);
    return copy;
}

int CScriptSectionList::LoadFile(const char* path, CString& error)
{
    CFile file;
    // OpenToRead enforces kMaxBytes (16 MiB) and fills error itself; this line only adds the
    // prefix.
    if (!file.OpenToRead(path, kMaxBytes, "a script file", error)) {
        error = "Could not open script file: " + error;
        return 0;
    }
    const CString name = CRegularFile::ShowableName(path);
    CDPropertyList bag;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        bag.Serialize(ar);
    } catch (const CArchiveException& e) {
        error.Format("Could not load script file \"%s\": %s", name.GetString(), WhyNotLoaded(e).GetString());
        return 0;
    } catch (const CException& e) {
        error.Format("Could not load script file \"%s\": %s", name.GetString(), e.what());
        return 0;
    }
    // The two refusals of ReadProperties are told apart by looking for the section count again.
    if (!ReadProperties(bag)) {
        CString count;
        const char* why = bag.GetString("nSectionCount", count) ? "it names more sections than it holds."
                                                                 : "it holds no section count, so it is no script file.";
        error.Format("Could not load script file \"%s\": %s", name.GetString(), why);
        return 0;
    }
    return 1;
}

CString CScriptSectionList::WhyNotLoaded(const CArchiveException& e)
{
    if (e.m_cause == CArchiveException::endOfFile)
        return "it ends too early (the file is cut short).";
    return "it is damaged or not a script file.";
}

int CScriptSectionList::SaveFile(const char* path, CString& error) const
{
    CDPropertyList bag;
    WriteProperties(bag);
    CString why;
    if (WriteArchiveFile(path, [&](CArchive& ar) { bag.Serialize(ar); }, &why))
        return 1;
    error.Format("Could not save script file \"%s\": %s.", CRegularFile::ShowableName(path).GetString(),
                 why.GetString());
    return 0;
}
