// Loading a property list from its archive, and setting and reading its names one
// by one as a watch list's save and load do: layout and watch files hold many, and
// both must stay linear in the number of elements.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

#include "foundation/DPropertyList.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"

namespace {

std::string WriteList(int count)
{
    char path[] = "/tmp/kvbenchXXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    CDPropertyList list;
    for (int i = 0; i < count; ++i) {
        CString name;
        name.Format("p%d", i);
        list.SetInt(name, i);
    }
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    file.Close();
    return path;
}

void BM_LoadPropertyList(benchmark::State& state)
{
    const std::string path = WriteList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CDPropertyList list;
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        list.Serialize(ar);
        benchmark::DoNotOptimize(list.GetCount());
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadPropertyList)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SetAndGetNames(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<CString> names(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names[static_cast<size_t>(i)].Format("nEnabled%d", i);
    for (auto _ : state) {
        CDPropertyList list;
        for (const CString& name : names)
            list.SetInt(name, 1);
        int value = 0;
        for (const CString& name : names)
            list.GetInt(name, value);
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetAndGetNames)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
