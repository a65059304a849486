/*
 * Converts between drive index numbers and one- or two-letter names. It checks a table of name and
 * address rows for duplicates and out-of-range addresses, and proposes a free address and name for
 * a new row. Names compare case-insensitively through NameKey. Addresses are parsed with
 * ReadTypedInteger and must fit in a long.
 */
#include "DriveLetterNames.h"

#include <cctype>
#include <climits>
#include <set>

#include "platform/core/TypedNumber.h"

CString DriveIndexToName(int index)
{
    if (index < 0 || index >= kDriveLetterNameCount)
        return CString();
    CString name;
    // Indexes 0 to 25 give "A" to "Z". From 26 on a leading letter is added, so 26 is "AA" and 27
    // is "AB".
    if (index > 25)
        name += static_cast<char>('A' + index / 26 - 1);
    name += static_cast<char>('A' + index % 26);
    return name;
}

int DriveNameToIndex(const CString& name)
{
    if (name.IsEmpty())
        return -1;
    const auto letter = [&name](int at) { return std::toupper(static_cast<unsigned char>(name[at])) - 'A'; };
    if (name.GetLength() == 1)
        return letter(0);
    // Reverses DriveIndexToName for two letters after upper-casing: "ab" gives (0+1)*26+1 = 27.
    return (letter(0) + 1) * 26 + letter(1);
}

namespace {
// Names compare by their text: a stored name that is not a letter code has no meaningful index.
CString NameKey(const CString& name)
{
    CString key = name;
    key.MakeUpper();
    return key;
}
}  // namespace

bool ParseDriveAddress(const CString& text, long& value)
{
    long long typed = 0;
    // A value that parses but does not fit in a long counts as unparsable.
    if (!ReadTypedInteger(text, typed) || typed < LONG_MIN || typed > LONG_MAX)
        return false;
    value = static_cast<long>(typed);
    return true;
}

int ValidateDriveNameRows(const std::vector<DriveNameRow>& rows, CString& message, bool& addressFault)
{
    addressFault = false;
    std::set<CString> names;
    // The checks run in a fixed order: names, then duplicate addresses, then range. The first
    // failing row is returned, and -1 means every row passed.
    for (size_t row = 0; row < rows.size(); ++row)
        if (!names.insert(NameKey(rows[row].name)).second) {
            message = "Duplicate drive name found.";
            return static_cast<int>(row);
        }
    std::set<long> addresses;
    for (size_t row = 0; row < rows.size(); ++row) {
        long value = 0;
        // Unparsable addresses are skipped here and caught by the range check below.
        if (ParseDriveAddress(rows[row].address, value) && !addresses.insert(value).second) {
            message = "Duplicate drive address name found.";
            addressFault = true;
            return static_cast<int>(row);
        }
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        long value = 0;
        if (!ParseDriveAddress(rows[row].address, value) || value < 0 || value > kHighestDriveAddress) {
            message.Format("Drive address out of range. Please enter a number between 0 and %u.", kHighestDriveAddress);
            addressFault = true;
            return static_cast<int>(row);
        }
    }
    return -1;
}

int ProposeDriveAddress(const std::vector<DriveNameRow>& rows)
{
    long highest = 0;
    std::set<long> used;
    for (const DriveNameRow& row : rows) {
        long value = 0;
        if (ParseDriveAddress(row.address, value)) {
            used.insert(value);
            highest = std::max(highest, value);
        }
    }
    // The usual proposal is one past the highest parsed address. Only when that exceeds
    // kHighestDriveAddress are gaps searched from 1, and 0 comes back when none is free.
    if (highest + 1 <= kHighestDriveAddress)
        return static_cast<int>(highest + 1);
    for (int address = 1; address <= kHighestDriveAddress; ++address)
        if (!used.count(address))
            return address;
    return 0;
}

int ProposeDriveNameIndex(const std::vector<DriveNameRow>& rows)
{
    int highest = -1;
    std::set<CString> used;
    for (const DriveNameRow& row : rows) {
        used.insert(NameKey(row.name));
        const int index = DriveNameToIndex(row.name);
        // Only names that map back to themselves count. "A1" maps to 10, whose name is "K", so it
        // does not raise the highest.
        if (index < kDriveLetterNameCount && DriveIndexToName(index) == NameKey(row.name))
            highest = std::max(highest, index);
    }
    // The index after the highest is preferred when its name is free. Otherwise the first unused
    // name from index 0 is taken, and 0 is returned when every name is used.
    if (highest + 1 < kDriveLetterNameCount && !used.count(DriveIndexToName(highest + 1)))
        return highest + 1;
    for (int index = 0; index < kDriveLetterNameCount; ++index)
        if (!used.count(DriveIndexToName(index)))
            return index;
    return 0;
}
