/*
 * Converts between drive command codes and their mnemonic text, picks a value's byte width, and
 * reads a command's value and block-transfer fields. Each letter takes five bits, 1 for A up to 26
 * for Z, with the last letter in the lowest bits, so codes and text convert both ways without a
 * table.
 */
#include "comm/protocol/AmpCommand.h"

#include <cstdlib>

int MnemonicToCode(const char* mnemonic)
{
    if (!mnemonic)
        return 0;
    int length = 0;
    // Only the first three characters count; an empty string gives 0.
    while (length < 3 && mnemonic[length])
        ++length;
    int code = 0;
    int shift = 0;
    // E.g. "BC": C gives 3 at shift 0, B gives 2 at shift 5, so the code is 67.
    for (int i = length - 1; i >= 0; --i, shift += 5) {
        const char ch = mnemonic[i];
        int letter;
        if (ch >= 'a' && ch <= 'z')
            letter = ch - 'a' + 1;
        else if (ch >= 'A' && ch <= 'Z')
            letter = ch - 'A' + 1;
        else
            return 0;
        code |= letter << shift;
    }
    return code;
}

int IndexRegisterOf(int code)
{
    // The table is built on the first call and searched in order.
    static const struct { int value, index; } kIndexed[] = {
        {MnemonicToCode("MDL"), MnemonicToCode("MDI")}, {MnemonicToCode("WFC"), MnemonicToCode("WFI")},
        {MnemonicToCode("DIC"), MnemonicToCode("DII")}, {MnemonicToCode("DOC"), MnemonicToCode("DOI")},
        {MnemonicToCode("BC"), MnemonicToCode("BI")},   {MnemonicToCode("APC"), MnemonicToCode("API")},
        {MnemonicToCode("AMF"), MnemonicToCode("AMI")}, {MnemonicToCode("AEP"), MnemonicToCode("AEI")},
        {MnemonicToCode("RAC"), MnemonicToCode("RAI")}, {MnemonicToCode("XCB"), MnemonicToCode("XCI")},
    };
    for (const auto& reg : kIndexed)
        if (reg.value == code)
            return reg.index;
    return 0;
}

CString CodeToMnemonic(int code)
{
    char text[4];
    for (int i = 0; i < 3; ++i) {
        const int bits = (code >> (10 - 5 * i)) & 0x1F;
        // A zero field becomes a space, so code 67 gives " BC" and the trim leaves "BC".
        text[i] = bits ? static_cast<char>(64 + bits) : ' ';
    }
    text[3] = '\0';
    CString result(text);
    result.Trim(' ');
    return result;
}

BYTE AutoValueWidth(LONG value)
{
    // Taken in 64 bits so the most negative LONG does not overflow; -200 gives 2 bytes, 40000
    // gives 4.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    if (magnitude <= 127)
        return 1;
    if (magnitude & ~0x7FFFLL)
        return 4;
    return 2;
}

LONG CAmpCommand::GetValue() const
{
    switch (m_width) {
    case 0: return 0;
    // E.g. width 1 with low byte 0xFF gives -1.
    case 1: return static_cast<int8_t>(m_value & 0xFF);
    case 2: return static_cast<int16_t>(m_value & 0xFFFF);
    default: return m_value;
    }
}

CString CAmpCommand::ToString(int flags) const
{
    CString text = CodeToMnemonic(m_code);
    if (m_width == 0)
        return text;
    if (flags & kAmpTextDecimal) {
        text.AppendFormat(" %d", static_cast<int>(GetValue()));
    } else {
        CString format;
        // Width 2 builds " $%04x": two hex digits per byte.
        format.Format(" $%%0%ux", 2u * m_width);
        CString value;
        value.Format(format, static_cast<unsigned>(m_value));
        text += value;
    }
    return text;
}

int DecodeBlockTransferQuery(const CAmpCommand& command, int& registerCode, int& highWord, int& blockIndex)
{
    if (command.m_code < 15969 || command.m_code > 15972)
        return 0;
    const auto value = static_cast<DWORD>(command.m_value);
    // E.g. value 0x00011234 gives register 0x3412, high word 1, and returns 1.
    registerCode = static_cast<int>(((value & 0xFF) << 8) | ((value >> 8) & 0xFF));
    highWord = static_cast<int>(value >> 16);
    // 15969's low byte is 97, so the four codes give indices 0 to 3.
    blockIndex = (command.m_code & 0xFF) - 97;
    return value < 65536 ? 2 : 1;
}
