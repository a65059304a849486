// libFuzzer target for the I/O definitions and analog signal lists of the
// factory settings file: any bytes read as that file, the input and output
// definitions of each variant loaded and every pin offered its functions and
// connected, and every analog signal list read. Checked: no crash, no hang.
// The bytes are parsed as the program parses the file it reads (ReadIniText),
// in memory: the readers then ask the parsed text, as they do in the program.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/io/AnalogSignalLists.h"
#include "setup/io/TavroDigitalInputDefinitions.h"
#include "setup/io/TavroDigitalOutputDefinitions.h"

namespace {

constexpr int kPinsTried = 40;

void Exercise(CTavroIoDefinitions& definitions)
{
    // The table's pins and the one past them, which has nothing to offer.
    const int pins = std::min(kPinsTried, static_cast<int>(definitions.m_pins.GetSize()) + 1);
    std::vector<CFunctionAndBit> functions;
    std::vector<CFunctionAndBit> connected;
    for (int pin = 0; pin < pins; ++pin) {
        functions.clear();
        definitions.GetAvailableFunctions(pin, -1, functions);
        for (const CFunctionAndBit& function : functions) {
            if (definitions.CanConnect(pin, function.m_function, function.m_bit))
                definitions.AddConnection(pin, function.m_bit, function.m_function);
        }
        connected.clear();
        definitions.GetPinFunctions(pin, connected);
    }
    for (int pin = 0; pin < pins; ++pin)
        definitions.RemovePinConnections(pin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CIniText factory(std::string(reinterpret_cast<const char*>(data), size));
    for (int variant = 0; variant < 2; ++variant) {
        CTavroDigitalInputDefinitions inputs;
        if (inputs.LoadDefinitions(variant, factory))
            Exercise(inputs);
        CTavroDigitalOutputDefinitions outputs;
        if (outputs.LoadDefinitions(variant, factory))
            Exercise(outputs);
    }
    // Each list the drives' settings name, read once: a list read again reads the same.
    std::vector<CString> lists;
    for (int ch : {1, 9, 13, 16}) {
        for (int param7 : {0, 1}) {
            const AnalogListSections sections = CAnalogSignalLists::SectionsFor(ch, param7);
            for (const CString& section : {sections.output, sections.aux}) {
                if (!section.IsEmpty() && std::find(lists.begin(), lists.end(), section) == lists.end())
                    lists.push_back(section);
            }
        }
    }
    CStringArray entries;
    for (const CString& section : lists)
        CAnalogSignalLists::ReadList(factory, section, entries);
    return 0;
}
