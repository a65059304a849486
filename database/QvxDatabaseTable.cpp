/*
 * Loads and saves a table through its text file and keeps AutoIncID columns free of empty and
 * repeated ids. Loading reads definitions and records into locals first. Only after a full read
 * does it tell the owning database that the old records go, swap the new ones in, renumber ids,
 * and report the change and reload. Saving writes the definition section, then the record lines,
 * and clears modified only once the file is closed. RenumberColumn fills empty ids, then replaces
 * repeats, and finally stores the column's next id in nextId for NewRecord.
 */
#include "QvxDatabaseTable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "platform/core/DebugLog.h"
#include "database/ErrorResult.h"

namespace {
using dberror::Fail;

// An id as C atoi reads it, held within the range of an int.
int IdValue(const CString& text)
{
    // Text that is not a number reads as 0. Out-of-range values are clamped: "42x" gives 42, and
    // "99999999999" gives INT_MAX.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

bool CQvxDatabaseTable::LoadFromFile(const char* filePath, CString* error)
{
    const CString source = (filePath && *filePath) ? CString(filePath) : path;
    CQvxTableReader reader;
    CString refusal;
    if (!reader.Open(source, &refusal))
        return Fail(error, refusal);

    // Read aside and put in place only when the whole file was good.
    CQvxDatabaseTableFieldDefArray readFields;
    CQvxDatabaseTableDataRowList readRows;
    CStringList warnings;
    CString message;
    bool ok = false;
    // Three outcomes: sectionRead goes on to the records; sectionError already set message; any
    // other outcome means the file had no definition section.
    const int section = readFields.ReadDefinitionSection(reader, &message, &warnings);
    if (section == CQvxDatabaseTableFieldDefArray::sectionRead) {
        ok = readRows.ReadRecords(readFields, reader, &message, &warnings) == CQvxDatabaseTableDataRow::readEndOfFile;
    } else if (section != CQvxDatabaseTableFieldDefArray::sectionError) {
        message.Format("File \"%s\" missing table definition section.", source.GetString());
    }
    if (!ok) {
        CString wrapped;
        wrapped.Format("Error in line %d: %s", reader.GetLine(), message.GetString());
        return Fail(error, wrapped);
    }

    // Told before the swap, so recordsets drop their references while the old records still exist.
    if (database)
        database->OnTableEmptied(this);
    // The old definitions and records move into the locals; the table takes the ones just read.
    fields.Swap(readFields);
    rows.Swap(readRows);
    m_loadWarnings.Swap(warnings);
    modified = FALSE;
    // Run after modified is cleared, so a load that had to renumber ids leaves the table marked
    // modified.
    RenumberIds();
    path = source;
    for (POSITION pos = m_loadWarnings.GetHeadPosition(); pos;)
        AfxDebugLog("%s: %s", source.GetString(), m_loadWarnings.GetNext(pos).GetString());
    if (database) {
        database->OnTableChanged(this);
        database->OnTableReloaded(this);
    }
    return true;
}

bool CQvxDatabaseTable::SaveToFile(const char* filePath, CString* error)
{
    const CString target = (filePath && *filePath) ? CString(filePath) : path;
    CStdioFile file;
    // modeCreate empties an existing file before anything is written.
    if (!file.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
        CString message;
        message.Format("Could not open file \"%s\"", target.GetString());
        return Fail(error, message);
    }
    // WriteDefinitionSection fills error itself; Abort closes the file without throwing.
    if (!fields.WriteDefinitionSection(file, error)) {
        file.Abort();
        return false;
    }
    try {
        rows.WriteRecordLines(file);
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return Fail(error, "File write error (could the disk be full?)");
    }
    // modified and path change only after the file was closed without error.
    modified = FALSE;
    path = target;
    return true;
}

void CQvxDatabaseTable::RenumberIds()
{
    for (const CQvxDatabaseTableFieldDef* field : fields) {
        if (field->type == CQvxDatabaseTableFieldDef::typeAutoIncId && RenumberColumn(field->column))
            modified = TRUE;
    }
}

bool CQvxDatabaseTable::RenumberColumn(int column)
{
    std::set<int> used;
    // largest starts at 0, so negative ids never lower it. For ids 3 and 7, new ids start at 8.
    long long largest = 0;
    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        const CQvxDatabaseTableDataRow* row = rows.GetNext(pos);
        if (column < row->values.GetSize()) {
            const int id = IdValue(row->values[column]);
            used.insert(id);
            largest = std::max<long long>(largest, id);
        }
    }
    long long next = largest + 1;
    int lowestFree = 1;
    // Ids go on above the largest; past the largest int the free ids are taken from the lowest up.
    auto takeId = [&]() {
        // Once next passes INT_MAX, new ids are the lowest positive ones not in used. Each one
        // taken is added to used so it is not given twice.
        if (next <= INT_MAX)
            return static_cast<int>(next++);
        while (used.count(lowestFree))
            ++lowestFree;
        used.insert(lowestFree);
        return lowestFree;
    };
    bool changed = false;
    auto giveId = [&](CQvxDatabaseTableDataRow* row) {
        CString id;
        id.Format("%d", takeId());
        row->values.SetAtGrow(column, id);
        changed = true;
    };
    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        CQvxDatabaseTableDataRow* row = rows.GetNext(pos);
        // Rows too short to hold the column, and rows with an empty value, get a new id. SetAtGrow
        // lengthens short rows.
        if (column >= row->values.GetSize() || row->values[column].IsEmpty())
            giveId(row);
    }
    std::set<int> seen;
    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        CQvxDatabaseTableDataRow* row = rows.GetNext(pos);
        // Every row now holds the column. The first row with an id keeps it and later repeats get
        // new ones: ids 1, 1, 2 become 1, 3, 2.
        if (!seen.insert(IdValue(row->values[column])).second)
            giveId(row);
    }
    // The next id NewRecord will hand out for this column, e.g. 4 after the example above.
    nextId.SetAt(column, takeId());
    return changed;
}
