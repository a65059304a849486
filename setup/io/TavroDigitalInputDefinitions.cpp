/*
 * Loads the Tavro series digital input definitions from the factory INI. Variant 0 or 1 picks the
 * pin section, both share one function section, and any other variant returns 0 without reading.
 */
#include "setup/io/TavroDigitalInputDefinitions.h"

#include "platform/core/IniFile.h"

int CTavroDigitalInputDefinitions::LoadDefinitions(int variant, const CString& factoryFile)
{
    return LoadDefinitions(variant, *ReadIniText(factoryFile));
}

int CTavroDigitalInputDefinitions::LoadDefinitions(int variant, const CIniText& factoryFile)
{
    if (variant != 0 && variant != 1)
        return 0;
    const char* pins = variant == 0 ? "TAVRO SERIES INPUT PINS" : "TAVRO SERIES 7350-14 INPUT PINS";
    return LoadFromIni(factoryFile, pins, "TAVRO SERIES INPUT FUNCTIONS", false, true, true);
}
