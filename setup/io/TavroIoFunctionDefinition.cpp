/*
 * Reads one function's definition from the factory file. Its value is a comma list of number and
 * name, optional CANDUP and SETACTIVE flags, and up to two status fields; when the table has bits,
 * a bit count and one key per named bit follow. FormatName builds the display text from the name
 * and a bit's name.
 */
#include "setup/io/TavroIoFunctionDefinition.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr DWORD kValueSize = 1000;

// True only for a non-empty value, so a missing key and an empty one both fail.
bool ReadValue(const CIniText& file, const CString& section, const CString& key, CString& value)
{
    char buffer[kValueSize];
    file.GetString(section, key, "", buffer, kValueSize);
    value = buffer;
    return !value.IsEmpty();
}

// A function's value: number, name, the two flags and two status fields.
constexpr size_t kFieldsUsed = 6;

// The fields of a comma list up to the last a function's value uses; a run of commas is one separator.
size_t Fields(const CString& text, std::array<CString, kFieldsUsed>& fields)
{
    size_t count = 0;
    int start = 0;
    // Stops after kFieldsUsed fields or when Tokenize sets start to -1. Empty fields between
    // commas are skipped and later fields move up, so "5,,Jog" reads as number 5 and name Jog.
    for (CString field = text.Tokenize(",", start); start >= 0 && count < kFieldsUsed; field = text.Tokenize(",", start))
        fields[count++] = std::move(field);
    return count;
}

}  // namespace

CString CTavroIoFunctionDefinition::FormatName(int bit) const
{
    // Bit -1, or a function without named bits, shows the plain name.
    if (bit == -1 || !HasNamedBits())
        return m_name;
    CString bitName;
    if (!m_bitNames.Lookup(bit, bitName))
        bitName = "<Unknown>";
    return m_name + ":" + bitName;
}

int CTavroIoFunctionDefinition::Parse(const CIniText& file, const CString& section, int index, bool hasBits,
                                      bool hasCanDupField, bool hasSetActiveField)
{
    CString key, value;
    key.Format("Function%d", index);
    if (!ReadValue(file, section, key, value))
        return 0;
    std::array<CString, kFieldsUsed> fields;
    const size_t count = Fields(value, fields);
    if (count < 2)
        return 0;
    m_number = std::atoi(fields[0]);
    m_name = fields[1];
    size_t next = 2;
    // Without flag fields the function may be duplicated and is set active.
    m_canDuplicate = 1;
    m_setActive = 1;
    if (hasCanDupField || hasSetActiveField) {
        if (count < 4 || fields[2].IsEmpty() || fields[3].IsEmpty())
            return 0;
        CString canDup = fields[2], setActive = fields[3];
        // Any text other than CANDUP (ignoring case and surrounding blanks) clears the flag, and
        // likewise SETACTIVE.
        m_canDuplicate = canDup.Trim().CompareNoCase("CANDUP") == 0;
        m_setActive = setActive.Trim().CompareNoCase("SETACTIVE") == 0;
        next = 4;
    }
    // At most two fields after the flags are read: "G<n>" sets status bit n (so "G12" gives 12),
    // one starting with D marks the function shown, and others are ignored.
    for (size_t i = next; i < count && i < next + 2; ++i) {
        CString field = fields[i];
        field.Trim();
        if (field.IsEmpty())
            continue;
        if (field.GetAt(0) == 'G') {
            m_hasStatusBit = 1;
            m_statusBit = std::atoi(field.Mid(1));
        } else if (field.GetAt(0) == 'D') {
            m_shown = 1;
        }
    }
    if (!hasBits)
        return 1;
    key.Format("Function%dBitCount", index);
    if (!ReadValue(file, section, key, value))
        return 0;
    // A count atoi cannot read is 0, leaving the function without named bits.
    const int bits = std::atoi(value);
    for (int bit = 0; bit < bits; ++bit) {
        key.Format("Function%dBit%d", index, bit);
        if (!ReadValue(file, section, key, value))
            return 0;
        const int comma = value.Find(',');
        // A bit value is "number,name"; without a comma the bit gets an empty name. A repeated
        // number replaces the name but is listed again in m_bitOrder.
        const int number = std::atoi(comma >= 0 ? value.Left(comma) : value);
        m_bitNames[number] = comma >= 0 ? value.Mid(comma + 1) : CString();
        m_bitOrder.AddTail(number);
    }
    return 1;
}
