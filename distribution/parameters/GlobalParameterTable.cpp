/*
 * Owns one CGlobalAmpParameterTable per drive address: the tables sit in the inherited list, and
 * m_addressIndex maps each address to its list position so lookups need no walk. Each public call
 * takes m_lock, finds the table through Find and forwards to it, giving false (or -2 for an id)
 * when the address has none. AddDrive fills a new table with every global parameter kind and
 * starts it against the manager given to SetDistManager. RemoveAllDrives, also run by the
 * destructor, stops each table's query thread before deleting the tables.
 */
#include "distribution/parameters/GlobalParameterTable.h"

#include "distribution/parameters/GlobalParameterKinds.h"
#include "platform/core/SingleLock.h"

CGlobalParameterTable::~CGlobalParameterTable() { RemoveAllDrives(); }

void CGlobalParameterTable::SetDistManager(CDistManager* manager)
{
    CSingleLock lock(&m_lock, TRUE);
    m_distManager = manager;
}

CGlobalAmpParameterTable* CGlobalParameterTable::Find(int address) const
{
    // Takes no lock itself: every caller here already holds m_lock, so the POSITION from Lookup
    // stays valid while it is used.
    POSITION pos;
    return m_addressIndex.Lookup(address, pos) ? GetAt(pos) : nullptr;
}

CGlobalAmpParameterTable* CGlobalParameterTable::Detach(int address)
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION pos;
    if (!m_addressIndex.Lookup(address, pos))
        return nullptr;
    CGlobalAmpParameterTable* table = GetAt(pos);
    RemoveAt(pos);
    m_addressIndex.RemoveKey(address);
    return table;
}

void CGlobalParameterTable::AddDrive(int address)
{
    // A second table for one drive would keep running unseen: replace it.
    delete Detach(address);

    // The manager is read under the lock, but the table is built and started without it, so calls
    // for other drives are not held up meanwhile; the new table is found by lookups only once it
    // is indexed below.
    CDistManager* manager;
    {
        CSingleLock lock(&m_lock, TRUE);
        manager = m_distManager;
    }
    auto* table = new CGlobalAmpParameterTable;
    int count = 0;
    const GlobalParameterKind* kinds = GetGlobalParameterKinds(count);
    // GetGlobalParameterKinds sets count; each kind adds one parameter, and a count of 0 leaves
    // the table empty but still started.
    for (int i = 0; i < count; ++i)
        table->AddParameter(kinds[i].id, CreateGlobalParameter(kinds[i].id), kinds[i].name);
    table->Start(manager, address);

    CSingleLock lock(&m_lock, TRUE);
    // AddTail returns the new node's POSITION, and that is what the index keeps for the address.
    m_addressIndex.SetAt(address, AddTail(table));
}

void CGlobalParameterTable::RemoveAllDrives()
{
    CList<CGlobalAmpParameterTable*, CGlobalAmpParameterTable*> tables;
    {
        CSingleLock lock(&m_lock, TRUE);
        // Copies the pointers, not the tables, so the query threads are stopped without holding
        // m_lock.
        tables = *this;
    }
    for (POSITION pos = tables.GetHeadPosition(); pos;)
        tables.GetNext(pos)->StopQueryThread();
    CSingleLock lock(&m_lock, TRUE);
    // The index is emptied after the list under the same lock, since its positions would otherwise
    // name freed nodes.
    while (!IsEmpty())
        delete RemoveHead();
    m_addressIndex.RemoveAll();
}

int CGlobalParameterTable::GetDriveCount() const
{
    CSingleLock lock(&m_lock, TRUE);
    return GetCount();
}

bool CGlobalParameterTable::GetParameterValue(int address, int id, double& out)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table && table->GetParameterValue(id, out);
}

bool CGlobalParameterTable::IsParameterValid(int address, int id)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table && table->IsParameterValid(id);
}

bool CGlobalParameterTable::RequestParameterQuery(int address, int id)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table && table->RequestParameterQuery(id);
}

bool CGlobalParameterTable::ConvertValue(int address, int id, double& value, bool divide)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table && table->ConvertValue(id, value, divide);
}

int CGlobalParameterTable::GetParameterId(int address, const char* name)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table ? table->GetParameterIdByName(name) : -2;
}

bool CGlobalParameterTable::HasCsParameter(int address) { return HasParameter(address, GPD_CS); }

bool CGlobalParameterTable::HasParameter(int address, int id)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table && table->HasParameter(id);
}

bool CGlobalParameterTable::AddParameterClient(int address, int id, CGlobalParameterDataClient* client)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    return table && table->AddParameterClient(id, client);
}

void CGlobalParameterTable::RemoveParameterClient(CGlobalParameterDataClient* client)
{
    CSingleLock lock(&m_lock, TRUE);
    // Walks the index rather than the list; each address maps to one position, so each indexed
    // table is visited once.
    for (POSITION pos = m_addressIndex.GetStartPosition(); pos;) {
        int address;
        POSITION tablePos;
        m_addressIndex.GetNextAssoc(pos, address, tablePos);
        GetAt(tablePos)->RemoveParameterClient(client);
    }
}

bool CGlobalParameterTable::ResubmitOneShotRequests(int address)
{
    CSingleLock lock(&m_lock, TRUE);
    CGlobalAmpParameterTable* table = Find(address);
    if (!table)
        return false;
    table->ResubmitOneShotRequests();
    return true;
}

void CGlobalParameterTable::ResubmitAllOneShotRequests()
{
    CSingleLock lock(&m_lock, TRUE);
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNext(pos)->ResubmitOneShotRequests();
}
