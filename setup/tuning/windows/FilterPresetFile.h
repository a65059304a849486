// CFilterPresetFile: the named filter presets of "Filters.ini": one section a
// preset, a type code and four argument texts for each of the four filters.
// A file far larger than any set of presets is not read or written: it reads
// as holding no preset, and writes fail.
#pragma once

#include <vector>

#include "platform/core/String.h"

struct FilterPresetRecord {
    CString type = "NONE";  // at most 7 characters
    CString args[4];        // at most 31 characters each
};

class CFilterPresetFile {
public:
    explicit CFilterPresetFile(const CString& path) : m_path(path) {}

    // A missing type reads "NONE", a missing argument ""; overlong texts are cut.
    FilterPresetRecord Read(const CString& preset, int slot) const;
    // False when the file could not be written.
    bool Write(const CString& preset, int slot, const FilterPresetRecord& record) const;
    bool Delete(const CString& preset) const;
    // The names of the sections that hold a preset, in file order.
    std::vector<CString> Names() const;
    // A few kilobytes hold every preset a user keeps; a megabyte is no preset file.
    static constexpr unsigned long long kLargestFile = 1024 * 1024;
    // True when something stands at the file's name that is no preset file: too large, a pipe,
    // a device or a folder, or unreadable. Such a file is neither read nor written.
    bool IsRefused() const;
    // Says what is wrong with the file and what is not done with it; empty when it is usable.
    CString RefusalMessage(const char* notDone) const;
    // A name the file can hold as a section: not empty, no brackets, no line breaks.
    static bool IsValidName(const CString& name);
    static CString TypeKey(int slot);
    static CString ArgumentKey(int slot, int argument);

private:
    CString m_path;
};
