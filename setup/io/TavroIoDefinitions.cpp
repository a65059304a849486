/*
 * Keeps one side's pin and function tables, the connections between them and their levels, and
 * exchanges pin words with the drive. LoadFromIni builds new tables in locals and swaps them in
 * only after everything has read. It then drops any connection naming a pin the new table lacks. A
 * connection is a DWORD key packing function, bit and pin into one byte each. m_connections holds
 * the keys in the order made, m_levels maps each key to its level, and adds and removes update
 * both. RequestPinAssignments and WritePinAssignments send one message per pin and set
 * m_transferState; OnPinAssignmentResponse then counts replies until each pin has answered and
 * returns the side to idle.
 */
#include "setup/io/TavroIoDefinitions.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "distribution/AmpResponseToGui.h"
#include "distribution/DistMngrResponseReceiver.h"

namespace {

// Size of each buffer an INI value is read into, passed to GetString as its limit.
constexpr DWORD kValueSize = 1000;
// A connection names its pin in one byte: a table past that is a damaged count.
constexpr int kMaxPins = 256;

// False when GetString fails, which the caller reports as a missing key; a value atoi cannot read
// counts as 0 and loads an empty table.
bool ReadCount(const CIniText& file, const CString& section, const char* key, int& count)
{
    char buffer[kValueSize];
    if (!file.GetString(section, key, "", buffer, kValueSize))
        return false;
    count = std::atoi(buffer);
    return true;
}

}  // namespace

// ---- loading

int CTavroIoDefinitions::LoadFromIni(const CIniText& file, const CString& pinSection, const CString& functionSection,
                                     bool hasBits, bool hasCanDupField, bool hasSetActiveField)
{
    // Cleared first so that a successful load leaves no message from an earlier failure.
    m_loadError.Empty();
    // The new tables are built in locals and reach the members only at the swap below, so every
    // early return leaves the loaded tables as they were.
    CTavroIoPinDefinitionMap pins;
    CTavroIoFunctionDefinitionMap functions;
    int pinCount = 0;
    if (!ReadCount(file, pinSection, "PinIndexCount", pinCount)) {
        m_loadError.Format("[%s] PinIndexCount is missing", pinSection.GetString());
        return 0;
    }
    // A negative count passes this check and simply reads no pins.
    if (pinCount > kMaxPins) {
        m_loadError.Format("[%s] PinIndexCount %d is more than the %d pins a connection can name",
                           pinSection.GetString(), pinCount, kMaxPins);
        return 0;
    }
    for (int i = 0; i < pinCount; ++i) {
        CString key;
        key.Format("PinIndex%d", i);
        char buffer[kValueSize];
        // A missing PinIndex key reads as an empty string and still adds a pin, so the table keeps
        // pinCount entries and each pin's position stays the address sent to the drive.
        file.GetString(pinSection, key, "", buffer, kValueSize);
        auto* pin = new CTavroIoPinDefinition;
        pin->Parse(buffer);
        pins.Add(pin);
    }
    int functionCount = 0;
    if (!ReadCount(file, functionSection, "FunctionCount", functionCount)) {
        m_loadError.Format("[%s] FunctionCount is missing", functionSection.GetString());
        return 0;
    }
    for (int i = 0; i < functionCount; ++i) {
        auto* function = new CTavroIoFunctionDefinition;
        // A parse failure or a duplicate number stops the whole load; the definition the map does
        // not yet hold is deleted here.
        if (!function->Parse(file, functionSection, i, hasBits, hasCanDupField, hasSetActiveField)) {
            delete function;
            m_loadError.Format("[%s] Function%d cannot be read", functionSection.GetString(), i);
            return 0;
        }
        // The number is copied first because the definition is deleted before the message is
        // formatted.
        const int number = function->m_number;
        if (!functions.Add(function)) {
            delete function;
            m_loadError.Format("[%s] Function%d defines function %d a second time", functionSection.GetString(), i,
                               number);
            return 0;
        }
    }
    m_pins.Swap(pins);
    m_functions.Swap(functions);
    // Connections and rejected pins naming a pin at or past the new table's size are removed, so
    // after a load of 10 pins a key for pin 12 goes, along with its level.
    DropConnectionsBeyond(static_cast<int>(m_pins.GetSize()));
    return 1;
}

void CTavroIoDefinitions::DropConnectionsBeyond(int pinCount)
{
    // Each removed connection also loses its level entry, keeping m_levels in step with
    // m_connections.
    std::erase_if(m_connections, [&](DWORD key) {
        if (KeyPin(key) < pinCount)
            return false;
        m_levels.erase(key);
        return true;
    });
    // GetNext advances pos before RemoveAt runs, so removing the element at 'at' does not break
    // the walk.
    for (POSITION pos = m_rejectedPins.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_rejectedPins.GetNext(pos) >= pinCount)
            m_rejectedPins.RemoveAt(at);
    }
}

// ---- lookups

CTavroIoPinDefinition* CTavroIoDefinitions::FindPinByName(const CString& name, int* position) const
{
    // Linear search in table order: the first pin with the name wins, and position receives its
    // index.
    for (int i = 0; i < m_pins.GetSize(); ++i) {
        if (m_pins[i]->m_name == name) {
            if (position)
                *position = i;
            return m_pins[i];
        }
    }
    return nullptr;
}

CTavroIoFunctionDefinition* CTavroIoDefinitions::FindFunctionByName(const CString& text, int* bit) const
{
    // The text is a name or "name:bit name", so "Jog:Fwd" splits into "Jog" and "Fwd"; without a
    // colon the bit name is empty.
    const int colon = text.Find(':');
    const CString name = colon >= 0 ? text.Left(colon) : text;
    const CString bitName = colon >= 0 ? text.Mid(colon + 1) : CString();
    // Searched in load order, so the first function with that name is returned.
    for (CTavroIoFunctionDefinition* function : m_functions.m_order) {
        if (function->m_name != name)
            continue;
        // bit stays -1 when no named bit matches; a bit filed with no name (a bit value without a
        // comma) matches text that has no colon.
        if (bit) {
            *bit = -1;
            for (auto [number, named] : function->m_bitNames) {
                if (named == bitName) {
                    *bit = number;
                    break;
                }
            }
        }
        return function;
    }
    return nullptr;
}

// ---- connections

bool CTavroIoDefinitions::CanConnect(int pin, int function, int bit) const
{
    // Refused when the pin index or function number is unknown, when the pin does not list the
    // function, or when the function is taken on that bit and cannot be duplicated.
    const CTavroIoPinDefinition* definition = m_pins.Pin(pin);
    const CTavroIoFunctionDefinition* functionDefinition = m_functions.Find(function);
    if (!definition || !functionDefinition)
        return false;
    const std::vector<int>& allowed = definition->m_allowedFunctions;
    if (std::find(allowed.begin(), allowed.end(), function) == allowed.end())
        return false;
    return IsFree(*functionDefinition, bit);
}

bool CTavroIoDefinitions::IsFree(const CTavroIoFunctionDefinition& function, int bit) const
{
    // A function marked CANDUP, or read without flag fields (which defaults the flag to 1), is
    // free every time; otherwise no connection may hold the same function and bit.
    return function.m_canDuplicate || !IsFunctionConnected(function.m_number, bit);
}

DWORD CTavroIoDefinitions::AddConnection(int pin, int bit, int function)
{
    // An unknown function number is refused before the bit is looked at.
    const CTavroIoFunctionDefinition* definition = m_functions.Find(function);
    if (!definition)
        return 0;
    // Input words have no bit field and plain functions have no bits, so both are filed under bit
    // 0: output function 5 asked for with bit 3 but without named bits gives key 0x050000 plus the
    // pin.
    if (IsInputSide() || !definition->HasNamedBits()) {
        bit = 0;
    } else if (CString name; !definition->m_bitNames.Lookup(bit, name)) {
        return 0;  // a named-bit function needs one of its bits: never the 0xFF of bit -1
    }
    // Checked after the bit is settled, so the free test uses the same bit the key will carry.
    if (!CanConnect(pin, function, bit))
        return 0;
    const DWORD key = ConnectionKey(function, bit, pin);
    m_connections.push_back(key);
    // A new connection starts at level 1; SetConnectionLevel or the drive's reported level
    // replaces it.
    m_levels[key] = 1;
    return key;
}

DWORD CTavroIoDefinitions::ReplacePinConnection(int pin, int function, int bit)
{
    // The pin's old keys and levels are saved so that a refused replacement can be undone.
    std::vector<std::pair<DWORD, int>> before;  // each with its level
    for (DWORD key : m_connections) {
        if (KeyPin(key) == pin)
            before.emplace_back(key, GetConnectionLevel(KeyFunction(key), pin, KeyBit(key)));
    }
    // Removed before adding, so the pin's own old connection cannot make a non-duplicable function
    // look taken.
    RemovePinConnections(pin);
    if (const DWORD key = AddConnection(pin, bit, function))
        return key;
    // On refusal the old keys go back with their levels, appended at the end of m_connections.
    for (auto [key, level] : before) {
        m_connections.push_back(key);
        m_levels[key] = level;
    }
    return 0;
}

void CTavroIoDefinitions::RemoveConnection(int function, int pin, int bit)
{
    // The key masks each value to a byte, matching how AddConnection filed it: function 5, bit 0,
    // pin 2 gives 0x050002.
    const DWORD key = ConnectionKey(function, bit, pin);
    m_levels.erase(key);
    if (const auto at = std::find(m_connections.begin(), m_connections.end(), key); at != m_connections.end())
        m_connections.erase(at);
}

void CTavroIoDefinitions::RemovePinConnections(int pin)
{
    std::erase_if(m_connections, [&](DWORD key) {
        if (KeyPin(key) != pin)
            return false;
        m_levels.erase(key);
        return true;
    });
}

void CTavroIoDefinitions::SetConnectionLevel(int function, int pin, int bit, int level)
{
    // Sets the level even when no such connection exists, creating an entry for that key.
    m_levels[ConnectionKey(function, bit, pin)] = level;
}

int CTavroIoDefinitions::GetConnectionLevel(int function, int pin, int bit) const
{
    const auto found = m_levels.find(ConnectionKey(function, bit, pin));
    // -1 marks a key with no level entry, such as a connection never made.
    return found == m_levels.end() ? -1 : found->second;
}

void CTavroIoDefinitions::GetPinFunctions(int pin, std::vector<CFunctionAndBit>& list) const
{
    // Appends in connection order without clearing list first.
    for (DWORD key : m_connections) {
        if (KeyPin(key) == pin)
            list.emplace_back(CFunctionAndBit(KeyFunction(key), KeyBit(key)));
    }
}

bool CTavroIoDefinitions::IsPinConnected(int pin) const
{
    for (DWORD key : m_connections) {
        if (KeyPin(key) == pin)
            return true;
    }
    return false;
}

bool CTavroIoDefinitions::IsFunctionConnected(int function, int bit) const
{
    for (DWORD key : m_connections) {
        // The arguments are masked to a byte as keys are, so bit -1 compares as 255.
        if (KeyFunction(key) == (function & 0xFF) && KeyBit(key) == (bit & 0xFF))
            return true;
    }
    return false;
}

void CTavroIoDefinitions::GetAvailableFunctions(int pin, int currentFunction, std::vector<CFunctionAndBit>& list) const
{
    const CTavroIoPinDefinition* definition = m_pins.Pin(pin);
    if (!definition)
        return;
    // The pin allows each function it lists: only whether one is free is left to ask,
    // so a pin listing all 256 functions is not asked about each of them 256 times.
    for (int number : definition->m_allowedFunctions) {
        // Function numbers the pin lists but the table lacks are skipped.
        const CTavroIoFunctionDefinition* function = m_functions.Find(number);
        if (!function)
            continue;
        // A function with named bits offers one entry per bit in file order; entries for
        // currentFunction are offered even when taken, so the pin's present choice stays listed.
        if (function->HasNamedBits()) {
            for (int bit : function->m_bitOrder) {
                if (number == currentFunction || IsFree(*function, bit))
                    list.emplace_back(CFunctionAndBit(number, bit));
            }
        } else if (number == currentFunction || IsFree(*function, 0)) {
            list.emplace_back(CFunctionAndBit(number, 0));
        }
    }
}

// ---- exchange with the drive

void CTavroIoDefinitions::EndTransfer(int transfer)
{
    m_lastTransfer = transfer;
    m_transferState = kIdle;
}

int CTavroIoDefinitions::RequestPinAssignments(int drive, CDistMngrResponseReceiver& receiver)
{
    m_lastTransfer = m_transferState;
    m_transferState = kReceiving;
    m_responseCount = 0;
    // Connections and rejected pins are cleared before the queries go out, so once the replies are
    // in only what the drive reports remains.
    m_connections.clear();
    m_rejectedPins.RemoveAll();
    // One query per pin, with the pin index as the address parameter; a send failure returns 0 at
    // once, leaving the state at kReceiving.
    for (int i = 0; i < m_pins.GetSize(); ++i) {
        if (receiver.SendQueryWithArgument(static_cast<BYTE>(drive), PinValueParameter(), AddressParameter(),
                                           static_cast<WORD>(i), 0, 0x20) < 0)
            return 0;
    }
    return 1;
}

int CTavroIoDefinitions::WritePinAssignments(int drive, CDistMngrResponseReceiver& receiver)
{
    // A pin without a connection sends word 0, function 0, which the receiving side reads as no
    // function.
    std::vector<WORD> words(static_cast<size_t>(m_pins.GetSize()), 0);
    for (DWORD key : m_connections) {
        const int pin = KeyPin(key);
        // A key naming a pin past the table stops the write before anything is sent.
        if (pin >= m_pins.GetSize())
            return 0;
        // Inputs carry no bit, so their level is looked up under bit 0 as AddConnection filed it;
        // a missing level (-1) sends 0, and when a pin has several connections the last in
        // m_connections sets its word.
        const int bit = IsInputSide() ? 0 : KeyBit(key);
        const int level = GetConnectionLevel(KeyFunction(key), pin, IsInputSide() ? 0 : KeyBit(key));
        // Only bit 0 of a level reaches the drive: a level of 2 must not spill into the bit field.
        words[static_cast<size_t>(pin)] = EncodePin(KeyFunction(key), bit, level > 0 ? (level & 1) : 0);
    }
    // Each reply to these commands is then counted by OnPinAssignmentResponse, as for a request.
    m_lastTransfer = m_transferState;
    m_transferState = kSending;
    m_responseCount = 0;
    for (int i = 0; i < m_pins.GetSize(); ++i) {
        if (receiver.SendCommandWithArgument(static_cast<BYTE>(drive), PinValueParameter(), words[static_cast<size_t>(i)],
                                             AddressParameter(), static_cast<WORD>(i)) < 0)
            return 0;
    }
    return 1;
}

int CTavroIoDefinitions::OnPinAssignmentResponse(const CAmpResponseToGui& response)
{
    // 0 means the reply is not a pin-value reply, and -2 means it arrived with no transfer
    // running.
    if (response.m_code != PinValueParameter())
        return 0;
    if (m_transferState != kSending && m_transferState != kReceiving)
        return -2;
    const int transfer = m_transferState;
    // An error reply ends the transfer at once, whatever replies are still due; later replies then
    // get -2.
    if (response.m_error) {
        EndTransfer(transfer);
        return -1;
    }
    if (transfer == kReceiving) {
        // The pin comes from the address sub-command, the last one winning; a reply with none is
        // not applied.
        int pin = -1;
        for (const CAmpCommand& sub : response.m_subCommands) {
            if (sub.m_code == AddressParameter())
                pin = static_cast<int>(sub.GetValue());
        }
        // A reply for a pin outside the table is not applied.
        if (pin < 0 || pin >= m_pins.GetSize())
            return 1;
        const DWORD value = static_cast<DWORD>(response.m_value);
        // Function 0 in bits 8-15 means the pin carries nothing; on the output side value 0x0A05
        // gives function 10, bit 2, level 1.
        const int function = static_cast<int>((value >> 8) & 0xFF);
        if (function) {
            // Input pins keep only the latest function reported, so any earlier connection on the
            // pin goes first.
            if (IsInputSide())
                RemovePinConnections(pin);
            // The decoded word goes through AddConnection's rules; a word they refuse (unknown or
            // disallowed function, or one already taken) lists the pin in m_rejectedPins once
            // instead of connecting it.
            const int bit = DecodeBit(value);
            // The level belongs to the key the connection was filed under, which for a
            // function without named bits is bit 0 whatever bit the drive's word carries.
            if (const DWORD key = AddConnection(pin, bit, function))
                m_levels[key] = static_cast<int>(value & 1);
            else if (!m_rejectedPins.Find(pin))
                m_rejectedPins.AddTail(pin);
        }
    }
    // Returns 2 on the reply that completes the count and ends the transfer, 1 while more are due:
    // with 16 pins the 16th counted reply returns 2.
    if (++m_responseCount >= m_pins.GetSize()) {
        EndTransfer(transfer);
        return 2;
    }
    return 1;
}
