/*
 * Files function definitions by number in the map and keeps m_order in the order they were added,
 * which name lookups and deletion walk.
 */
#include "setup/io/TavroIoFunctionDefinitionMap.h"

bool CTavroIoFunctionDefinitionMap::Add(CTavroIoFunctionDefinition* definition)
{
    // A second definition with the same number is refused and stays the caller's to delete.
    if (Find(definition->m_number))
        return false;
    SetAt(definition->m_number, definition);
    m_order.AddTail(definition);
    return true;
}

CTavroIoFunctionDefinition* CTavroIoFunctionDefinitionMap::Find(int number) const
{
    CTavroIoFunctionDefinition* definition = nullptr;
    return Lookup(number, definition) ? definition : nullptr;
}

void CTavroIoFunctionDefinitionMap::DeleteAll()
{
    // Deletes through m_order, where each accepted definition appears once.
    for (CTavroIoFunctionDefinition* definition : m_order)
        delete definition;
    m_order.RemoveAll();
    RemoveAll();
}

void CTavroIoFunctionDefinitionMap::Swap(CTavroIoFunctionDefinitionMap& other)
{
    CMap::Swap(other);
    m_order.Swap(other.m_order);
}
