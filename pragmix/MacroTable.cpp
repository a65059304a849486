/*
 * Keeps the name index, the first-character counts, the generation and the ordered entry map in
 * step. Store and Remove change all four together. The table deletes the entries it holds when
 * they are removed, when it is cleared and when it is destroyed. Grow rehashes the index into
 * twice the slots.
 */
#include "MacroTable.h"

#include "MacroDefEntry.h"

namespace {

constexpr size_t kFirstSlots = 64;

std::string_view NameOf(const CMacroDefEntry* entry)
{
    return entry->m_name.str();
}

unsigned char FirstChar(const CMacroDefEntry* entry)
{
    const std::string_view name = NameOf(entry);
    return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
}

}  // namespace

MacroTable::MacroTable() : m_slots(kFirstSlots) {}

MacroTable::~MacroTable()
{
    Clear();
}

void MacroTable::Store(CMacroDefEntry* entry)
{
    // Any entry already stored under this name is deleted first, so each name has one slot and the
    // counts stay right.
    Remove(NameOf(entry));
    // Grows before inserting so the index stays at most half full: with 64 slots the 32nd name
    // fits (2*32 = 64), while the 33rd doubles the slots to 128 first.
    if (2 * (m_used + 1) > m_slots.size())
        Grow();
    const std::string_view name = NameOf(entry);
    const std::uint64_t hash = Hash(name);
    // The slot views the entry's own name, so a stored name must not change.
    m_slots[SlotOf(name, hash)] = Slot{hash, entry, name.data(), name.size()};
    ++m_used;
    ++m_generation;
    ++m_firstCharCount[FirstChar(entry)];
    m_entries[entry->m_name] = entry;
}

bool MacroTable::Remove(std::string_view name)
{
    const size_t mask = m_slots.size() - 1;
    size_t hole = SlotOf(name, Hash(name));
    CMacroDefEntry* entry = m_slots[hole].entry;
    if (!entry)
        return false;
    // Later slots of the run move up into the hole when their home slot lies
    // at or before it, so every name stays reachable from its home.
    m_slots[hole] = Slot{};
    for (size_t i = (hole + 1) & mask; m_slots[i].entry; i = (i + 1) & mask) {
        const size_t home = static_cast<size_t>(m_slots[i].hash) & mask;
        // Moves slot i into the hole when the hole lies between its home and i in probe order.
        // With mask 7, home 2, hole 3 and i 5, the distances are 3 and 2, so it moves.
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_slots[hole] = m_slots[i];
            m_slots[i] = Slot{};
            hole = i;
        }
    }
    --m_used;
    ++m_generation;
    --m_firstCharCount[FirstChar(entry)];
    m_entries.RemoveKey(entry->m_name);
    delete entry;
    return true;
}

void MacroTable::Grow()
{
    // Names are distinct, so reinsertion only probes for a free slot and compares no names.
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.entry)
            continue;
        size_t i = static_cast<size_t>(slot.hash) & mask;
        while (m_slots[i].entry)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void MacroTable::Clear()
{
    for (Slot& slot : m_slots)
        slot = Slot{};
    m_used = 0;
    ++m_generation;
    m_firstCharCount.fill(0);
    for (auto [name, entry] : m_entries)
        delete entry;
    m_entries.RemoveAll();
}
