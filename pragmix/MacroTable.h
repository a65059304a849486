// The preprocessor's database of macros: the entries in the order they were
// defined (for the archive and the macro list) and an index by name that a
// substitution asks with a view into its line, without building a text. The
// index is an open-addressed table probed in a line from a name's hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Collections.h"

class CMacroDefEntry;

class MacroTable {
public:
    MacroTable();
    ~MacroTable();
    MacroTable(const MacroTable&) = delete;
    MacroTable& operator=(const MacroTable&) = delete;

    // Inline, and a name no macro's name begins like is turned away before it
    // is hashed: a substitution asks for every word and number of its line.
    CMacroDefEntry* Find(std::string_view name) const
    {
        if (name.empty() || !MayStartName(name[0]))
            return nullptr;
        return m_slots[SlotOf(name, Hash(name))].entry;
    }
    // Whether some macro's name begins with c.
    bool MayStartName(char c) const { return m_firstCharCount[static_cast<unsigned char>(c)] != 0; }
    // Takes the entry, under its name; an entry of that name before it is deleted.
    // A stored entry's name must not change: the index points into it.
    void Store(CMacroDefEntry* entry);
    // Deletes the entry of that name; false when there is none.
    bool Remove(std::string_view name);
    void Clear();
    int Count() const { return m_entries.GetCount(); }
    // Moves on with every change of the names stored: what was learnt of a text
    // against the names holds while it stays the same.
    std::uint64_t Generation() const { return m_generation; }
    // The names and entries in the order they were stored.
    const CMapStringToOb& Entries() const { return m_entries; }

private:
    // The name is kept beside its entry: a look-up compares it without
    // going through the entry.
    struct Slot {
        std::uint64_t hash = 0;
        CMacroDefEntry* entry = nullptr;  // null: free
        const char* name = nullptr;
        size_t nameLength = 0;
    };

    // Names are short: a byte-wise hash costs less than hashing them in blocks.
    static std::uint64_t Hash(std::string_view name)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return hash ^ (hash >> 29);
    }
    // Most names are a few characters: compared in a loop, not a library call.
    static bool SameName(const Slot& slot, std::string_view name)
    {
        if (slot.nameLength != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (slot.name[i] != name[i])
                return false;
        }
        return true;
    }
    // The slot holding name, or the free slot where it would go. Inline: every look-up probes here.
    size_t SlotOf(std::string_view name, std::uint64_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.entry || (slot.hash == hash && SameName(slot, name)))
                return i;
        }
    }
    void Grow();

    CMapStringToOb m_entries;
    std::vector<Slot> m_slots;  // a power of two, never more than half full
    size_t m_used = 0;
    std::uint64_t m_generation = 1;
    std::array<int, 256> m_firstCharCount{};  // the names stored, by their first character
};
