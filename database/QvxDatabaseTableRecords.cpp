// The table's operations on whole record sets: new records, empty copies,
// records read from a further file and the CSV form.
#include <memory>

#include "QvxDatabaseTable.h"
#include "foundation/FileHelpers.h"
#include "database/ErrorResult.h"

namespace {
using dberror::Fail;

// A deep copy of the definition: the selection list is duplicated, so the copy and the original
// never share it.
std::unique_ptr<CQvxDatabaseTableFieldDef> CopyField(const CQvxDatabaseTableFieldDef& field)
{
    auto copy = std::make_unique<CQvxDatabaseTableFieldDef>();
    copy->name = field.name;
    copy->description = field.description;
    copy->column = field.column;
    copy->type = field.type;
    copy->decimalDigits = field.decimalDigits;
    copy->flags = field.flags;
    if (field.selections)
        copy->selections = std::make_unique<CQvxDatabaseTableFieldDef::SelectionList>(*field.selections);
    copy->defaultValue = field.defaultValue;
    return copy;
}

}  // namespace

// Each AutoIncID column takes the current id from ids and advances it. If ids holds 5 for column
// 2, the record gets "5" and ids then holds 6. A column missing from ids gets "-1" and ids stays
// unchanged.
CQvxDatabaseTableDataRow* CQvxDatabaseTable::NewRecord(const CQvxDatabaseTableFieldDefArray& fields,
                                                       CMap<int, int, int, int>& ids)
{
    auto* record = new CQvxDatabaseTableDataRow;
    record->InitDefaults(fields);
    for (const CQvxDatabaseTableFieldDef* field : fields) {
        if (field->type != CQvxDatabaseTableFieldDef::typeAutoIncId)
            continue;
        int* next = ids.PLookup(field->column);
        CString id = "-1";
        if (next)
            id.Format("%d", (*next)++);
        record->SetValue(field->column, id);
    }
    return record;
}

CQvxDatabaseTableDataRow* CQvxDatabaseTable::CreateRecord(POSITION* pos)
{
    // Draws on the table's own nextId, so each record created here gets the following id.
    CQvxDatabaseTableDataRow* record = NewRecord(fields, nextId);
    const POSITION at = rows.AddTail(record);
    if (pos)
        *pos = at;
    modified = TRUE;
    return record;
}

CQvxDatabaseTable* CQvxDatabaseTable::CreateEmptyCopy() const
{
    // Held in unique_ptr while the fields are copied; the caller takes ownership of the returned
    // table.
    auto copy = std::make_unique<CQvxDatabaseTable>();
    copy->name = name + "_Copy";
    // A table named "orders" gives "orders_Copy", kept in the folder of this table's file and
    // given the same extension.
    copy->path = GetFolderFromPath(path) + copy->name + GetFileExtension(path);
    for (const CQvxDatabaseTableFieldDef* field : fields)
        copy->fields.Add(CopyField(*field).release());
    return copy.release();
}

bool CQvxDatabaseTable::ReadRecordsFromFile(const char* filePath, CString* error, CStringList* warnings)
{
    CQvxTableReader reader;
    CString refusal;
    // Unlike LoadFromFile, an empty filePath does not fall back to the stored path.
    if (!reader.Open(filePath, &refusal))
        return Fail(error, refusal);
    // Read aside: a malformed file leaves the records as they were.
    CQvxDatabaseTableDataRowList read;
    CString message;
    if (read.ReadRecords(fields, reader, &message, warnings) != CQvxDatabaseTableDataRow::readEndOfFile)
        return Fail(error, message);
    // Recordsets must drop their references before the old records go.
    if (database)
        database->OnTableEmptied(this);
    rows.Swap(read);
    // Read records may carry empty or repeated ids; renumbering after the swap makes them
    // distinct.
    RenumberIds();
    // Always marked modified, since the records no longer match the table's file.
    modified = TRUE;
    if (database)
        database->OnTableChanged(this);
    return true;
}

bool CQvxDatabaseTable::ExportCsv(const char* filePath, bool withHeader, CString* error) const
{
    // Without a path the CSV is written beside the table file as name + ".csv".
    const CString target =
        (filePath && *filePath) ? CString(filePath) : GetFolderFromPath(path) + name + ".csv";
    CStdioFile file;
    if (!file.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
        CString message;
        message.Format("Could not open file \"%s\"", target.GetString());
        return Fail(error, message);
    }
    try {
        if (withHeader)
            fields.WriteCsvHeader(file);
        rows.WriteCsvLines(file);
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return Fail(error, "File write error (could the disk be full?)");
    }
    return true;
}
