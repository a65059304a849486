// libFuzzer target for the scope settings reader: any bytes read as a settings
// file, checked, and the traces and sources of a file found fit loaded.
// Checked: no crash, no hang (a count the file claims is bounded by what it
// holds), and a file found fit loads every source it claims.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scope/DIniFile.h"
#include "scope/ScopeSampler.h"
#include "scope/ScopeSourceDataList.h"
#include "scope/ScopeTraceDataArray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDIniFile settings;
    settings.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!CScopeSampler::FindSettingsFault(settings).IsEmpty())
        return 0;
    CScopeTraceDataArray traces;
    traces.Load(settings);
    CScopeSourceDataList sources;
    if (!sources.Load(settings))
        std::abort();  // a file found fit is taken whole
    int count = 0;
    if (settings.GetInt("Scope.SourceCount", count) && sources.GetCount() != count)
        std::abort();
    return 0;
}
