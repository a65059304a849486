/*
 * Loads the output side's pin and function tables from the factory file: the variant picks the pin
 * section, and functions are read with named bits but without flag fields.
 */
#include "setup/io/TavroDigitalOutputDefinitions.h"

#include "platform/core/IniFile.h"

int CTavroDigitalOutputDefinitions::LoadDefinitions(int variant, const CString& factoryFile)
{
    return LoadDefinitions(variant, *ReadIniText(factoryFile));
}

int CTavroDigitalOutputDefinitions::LoadDefinitions(int variant, const CIniText& factoryFile)
{
    // Any other variant loads nothing and returns 0, leaving the current tables as they were.
    if (variant != 0 && variant != 1)
        return 0;
    const char* pins = variant == 0 ? "TAVRO SERIES OUTPUT PINS" : "TAVRO SERIES 7350-14 OUTPUT PINS";
    return LoadFromIni(factoryFile, pins, "TAVRO SERIES OUTPUT FUNCTIONS", true, false, false);
}
