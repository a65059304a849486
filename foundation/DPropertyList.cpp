/*
 * Keeps an ordered list of owned, named text properties, plus a hash index from each name to the
 * list position of its first property. Setters find or append a property and store text,
 * formatting numbers first. Getters look a name up and parse its text, leaving the destination
 * alone when the name is missing. Remove and load keep the index in step with the list; when a
 * name occurs twice, which here happens only through a load, they rebuild the whole index. The
 * list deletes its properties on removal, on clear and on destruction.
 */
#include "DPropertyList.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace {

void DeleteAll(CList<CDProperty*, CDProperty*>& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

}  // namespace

CDPropertyList::~CDPropertyList()
{
    RemoveAll();
}

CDProperty* CDPropertyList::Find(const char* name) const
{
    // A null name is looked up as the empty name.
    const auto found = m_index.find(name ? name : "");
    return found == m_index.end() ? nullptr : m_properties.GetAt(found->second);
}

void CDPropertyList::Index(POSITION pos)
{
    // emplace keeps an existing entry, so the first position of a name wins and the flag records
    // that a later one is shadowed.
    if (!m_index.emplace(m_properties.GetAt(pos)->m_name.str(), pos).second)
        m_hasDuplicates = true;
}

void CDPropertyList::Reindex()
{
    m_index.clear();
    m_hasDuplicates = false;
    for (POSITION pos = m_properties.GetHeadPosition(); pos; m_properties.GetNext(pos))
        Index(pos);
}

CDProperty* CDPropertyList::FindOrAdd(const char* name)
{
    if (CDProperty* found = Find(name))
        return found;
    auto property = std::make_unique<CDProperty>(CString(name));
    try {
        // If indexing throws after AddTail succeeded, the new property is taken off the tail
        // before the unique_ptr frees it, so the list never holds a freed pointer.
        Index(m_properties.AddTail(property.get()));
    } catch (const std::bad_alloc&) {
        if (!m_properties.IsEmpty() && m_properties.GetTail() == property.get())
            m_properties.RemoveTail();
        return nullptr;
    }
    // The list takes ownership only once both the list and the index hold the property.
    return property.release();
}

int CDPropertyList::SetString(const char* name, const char* value)
{
    CDProperty* property = nullptr;
    try {
        property = FindOrAdd(name);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!property)
        return 0;
    property->m_value = value;
    return 1;
}

int CDPropertyList::SetDouble(const char* name, double value)
{
    CString text;
    // Fifteen significant digits: 0.1 is stored as "0.1", not as a long binary expansion.
    text.Format("%0.15g", value);
    return SetString(name, text);
}

int CDPropertyList::SetInt(const char* name, int value)
{
    CString text;
    text.Format("%d", value);
    return SetString(name, text);
}

int CDPropertyList::SetLong(const char* name, long value)
{
    CString text;
    text.Format("%ld", value);
    return SetString(name, text);
}

int CDPropertyList::GetString(const char* name, CString& value) const
{
    const CDProperty* property = Find(name);
    if (!property)
        return 0;
    value = property->m_value;
    return 1;
}

int CDPropertyList::GetDouble(const char* name, double& value) const
{
    const CDProperty* property = Find(name);
    if (!property)
        return 0;
    // Text that is not a number parses as 0, and the getter still returns 1.
    value = std::strtod(property->m_value, nullptr);
    return 1;
}

int CDPropertyList::GetInt(const char* name, int& value) const
{
    const CDProperty* property = Find(name);
    if (!property)
        return 0;
    value = std::atoi(property->m_value);
    return 1;
}

int CDPropertyList::GetLong(const char* name, long& value) const
{
    const CDProperty* property = Find(name);
    if (!property)
        return 0;
    value = std::atol(property->m_value);
    return 1;
}

int CDPropertyList::Remove(const char* name)
{
    const auto found = m_index.find(name ? name : "");
    if (found == m_index.end())
        return 0;
    const POSITION at = found->second;
    delete m_properties.GetAt(at);
    m_properties.RemoveAt(at);
    m_index.erase(found);
    if (m_hasDuplicates)
        Reindex();  // a later property of the same name comes forward
    return 1;
}

void CDPropertyList::RemoveAll()
{
    DeleteAll(m_properties);
    m_index.clear();
    m_hasDuplicates = false;
}

void CDPropertyList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(m_properties.GetCount()));
        for (POSITION pos = m_properties.GetHeadPosition(); pos;)
            ar << m_properties.GetNext(pos);
        return;
    }
    // Loads into a side list, so a failed load leaves the current properties untouched.
    CList<CDProperty*, CDProperty*> loaded;
    try {
        for (ULONGLONG count = ar.ReadCount(); count > 0; --count) {
            auto* property = static_cast<CDProperty*>(ar.ReadOwnedObject(RUNTIME_CLASS(CDProperty)));
            // A null element would break every later look-up.
            if (!property)
                ar.ThrowArchive(CArchiveException::genericException);
            loaded.AddTail(property);
        }
    } catch (...) {
        DeleteAll(loaded);
        throw;
    }
    // The old properties are freed only after every new one has loaded.
    RemoveAll();
    m_properties.Swap(loaded);
    Reindex();
}
