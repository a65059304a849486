/*
 * Answers the scope's drive questions for the window. A drive counts as connected when the link
 * services list it among the connected drives. Conversion parameters are read through the window's
 * update item and watched in its update list's parameter table. When there is no list or table,
 * the calls return false or do nothing.
 */
#include "scope/windows/ScopeWindowServices.h"

#include "comm/link/CommAppServices.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "framework/GuiUpdateItem.h"
#include "platform/core/MessageBox.h"

bool CScopeWindowServices::IsDriveConnected(int address)
{
    CCommAppServices* app = CCommAppServices::Get();
    // Without the link services no drive counts as connected.
    if (!app)
        return false;
    // The connected list is fetched anew and searched by address on each call.
    CList<CAmplifierData> drives;
    app->GetConnectedDrives(drives);
    for (POSITION pos = drives.GetHeadPosition(); pos;)
        if (drives.GetNext(pos).m_address == address)
            return true;
    return false;
}

bool CScopeWindowServices::GetConversionParameter(int address, int id, double& value)
{
    return m_item.GetGlobalParameterValue(address, id, value);
}

CGlobalParameterTable* CScopeWindowServices::Table() const
{
    CGuiUpdateList* list = m_item.GetUpdateList();
    // Null when the item belongs to no update list; every caller of Table checks for that.
    return list ? list->GetParameterTable() : nullptr;
}

bool CScopeWindowServices::HasConversionParameter(int address, int id)
{
    CGlobalParameterTable* table = Table();
    return table && table->HasParameter(address, id);
}

bool CScopeWindowServices::WatchConversionParameter(int address, int id, CGlobalParameterDataClient* client)
{
    CGlobalParameterTable* table = Table();
    return table && table->AddParameterClient(address, id, client);
}

void CScopeWindowServices::StopWatching(CGlobalParameterDataClient* client)
{
    if (CGlobalParameterTable* table = Table())
        table->RemoveParameterClient(client);
}

void CScopeWindowServices::ShowMessage(const char* text) { AfxEngineMessageBox(text, "Oscilloscope", MB_OK); }
