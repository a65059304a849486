/*
 * Holds the kTraceCount traces in a vector guarded by a mutex and moves them to and from settings
 * under "Scope.Trace<n>.<field>", n counting from 1. Load resets every trace first, so keys
 * missing from the settings leave defaults. A missing colour falls back to the palette entry for
 * its index. FindFault checks every key's range so that bad values can be refused before a load.
 */
#include "ScopeTraceDataArray.h"

#include <climits>

#include "DIniFile.h"
#include "platform/core/SingleLock.h"

namespace {
constexpr DWORD Rgb(int r, int g, int b)
{
    // Red goes in the low byte and blue in the third: Rgb(255, 0, 0) is 0x0000FF and Rgb(0, 0,
    // 255) is 0xFF0000.
    return static_cast<DWORD>(r) | (static_cast<DWORD>(g) << 8) | (static_cast<DWORD>(b) << 16);
}

constexpr DWORD kDefaultColors[CScopeTraceDataArray::kTraceCount] = {
    Rgb(0, 255, 0),    Rgb(0, 0, 255),    Rgb(255, 0, 0),    Rgb(255, 255, 0),
    Rgb(255, 0, 255),  Rgb(0, 255, 255),  Rgb(32, 196, 32),  Rgb(32, 32, 196),
    Rgb(196, 32, 32),  Rgb(196, 196, 32), Rgb(196, 32, 196), Rgb(32, 196, 196)};

CString TraceKey(int index, const char* field)
{
    CString key;
    key.Format("Scope.Trace%u.%s", static_cast<unsigned>(index + 1), field);
    return key;
}
}  // namespace

DWORD CScopeTraceDataArray::DefaultColor(int index)
{
    // The index wraps, so the palette repeats every kTraceCount traces.
    return kDefaultColors[static_cast<size_t>(index % kTraceCount)];
}

CScopeTraceDataArray::CScopeTraceDataArray() : m_traces(kTraceCount) {}

void CScopeTraceDataArray::Load(const CDIniFile& settings)
{
    CSingleLock lock(&m_lock, TRUE);
    // Every trace is reset first, so nothing of the previous traces survives into the loaded ones.
    m_traces.assign(kTraceCount, CScopeTraceData());
    for (int i = 0; i < kTraceCount; ++i) {
        CScopeTraceData& trace = m_traces[static_cast<size_t>(i)];
        if (!settings.GetColor(TraceKey(i, "Color"), trace.Color))
            trace.Color = DefaultColor(i);
        settings.GetInt(TraceKey(i, "WidthIndex"), trace.WidthIndex);
        settings.GetInt(TraceKey(i, "Enabled"), trace.Enabled);
        settings.GetInt(TraceKey(i, "XSourceID"), trace.XSourceID);
        settings.GetInt(TraceKey(i, "YSourceID"), trace.YSourceID);
    }
}

CString CScopeTraceDataArray::FindFault(const CDIniFile& settings)
{
    for (int i = 0; i < kTraceCount; ++i) {
        // Colours may run up to UINT_MAX as well as through negative ints, since Save writes the
        // DWORD through int and a colour may be stored either way.
        if (!settings.IsIntWithin(TraceKey(i, "Color"), INT_MIN, UINT_MAX))
            return TraceKey(i, "Color") + " is not a colour";
        for (const char* field : {"WidthIndex", "Enabled", "XSourceID", "YSourceID"}) {
            const CString fault = settings.FindIntFault(TraceKey(i, field), INT_MIN, INT_MAX);
            if (!fault.IsEmpty())
                return fault;
        }
    }
    return CString();
}

void CScopeTraceDataArray::Save(CDIniFile& settings)
{
    CSingleLock lock(&m_lock, TRUE);
    for (int i = 0; i < GetSize(); ++i) {
        const CScopeTraceData& trace = m_traces[static_cast<size_t>(i)];
        // The DWORD goes out as int, so colours with the top bit set are written as negative
        // numbers.
        settings.SetInt(TraceKey(i, "Color"), static_cast<int>(trace.Color));
        settings.SetInt(TraceKey(i, "WidthIndex"), trace.WidthIndex);
        settings.SetInt(TraceKey(i, "Enabled"), trace.Enabled);
        settings.SetInt(TraceKey(i, "XSourceID"), trace.XSourceID);
        settings.SetInt(TraceKey(i, "YSourceID"), trace.YSourceID);
    }
}

void CScopeTraceDataArray::CopyTo(CScopeTraceDataArray& other)
{
    if (&other == this)
        return;
    CSingleLock lock(&m_lock, TRUE);
    CSingleLock otherLock(&other.m_lock, TRUE);
    // The other array takes a copy of every trace under both locks, so neither array changes
    // mid-copy.
    other.m_traces = m_traces;
}
