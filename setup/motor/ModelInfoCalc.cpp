/*
 * Reads the drive's model list file and maps list positions to model numbers and back. It formats
 * the board word as text and converts current, thermal and bus voltage values between shown and
 * drive units. The list from ReadModelList feeds IsUndefined, ModelFromList and ListIndexForModel,
 * which all treat "undefined" entries and entries with parentheses specially.
 */
#include "setup/motor/ModelInfoCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/RegularFile.h"
#include "platform/core/StdioFile.h"
#include "foundation/NumberHelpers.h"

namespace {
constexpr double kCurrentScale = 3276700.0;
constexpr double kThermalScale = 3276.8;
constexpr double kBusScale = 32767.0;

CString TrimmedRight(const char* text)
{
    CString piece = text;
    piece.TrimRight();
    return piece;
}
}  // namespace

CString CModelInfoCalc::BoardText(long word)
{
    CString text;
    // The low 10 bits print as three digits; bits 10 to 17, when set, add the character 64 +
    // value. Example: 0x805 gives "005B".
    text.Format("%03u", static_cast<unsigned>(word & 0x3FF));
    if (word & 0x3FC00)
        text += static_cast<char>(64 + ((word >> 10) & 0xFF));
    return text;
}

// Pieces of at most 18 characters ending at a line end; a line cut into
// pieces gives no empty entry for the line end that follows a full piece.
std::vector<CString> CModelInfoCalc::ReadModelList(const char* path)
{
    std::vector<CString> list;
    // Read line by line and cut at kMaxModels entries, so only the kind is checked.
    CRegularFile::Refusal why;
    // The unique_ptr closes the stream on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(CRegularFile::OpenStream(path, SIZE_MAX, why), &std::fclose);
    if (!file)
        return list;
    // Skipping a UTF-8 byte order mark keeps it out of the first entry.
    SkipUtf8ByteOrderMark(file.get());
    // With one extra byte, fgets reads at most kPieceLength characters plus the terminator.
    char buffer[kPieceLength + 1];
    bool lastWasFull = false;
    while (list.size() < static_cast<size_t>(kMaxModels) && std::fgets(buffer, sizeof buffer, file.get())) {
        const size_t length = std::strlen(buffer);
        const bool endsLine = length > 0 && buffer[length - 1] == '\n';
        const bool onlyLineEnd = std::strspn(buffer, "\r\n") == length;
        // A piece that is only a line end, right after a full-length piece without one, is the
        // tail of that same line and is skipped.
        if (!(lastWasFull && onlyLineEnd))
            list.push_back(TrimmedRight(buffer));
        // Example: an 18-character line is read first without its "\n", so the lone "\n" that
        // follows adds no entry.
        lastWasFull = !endsLine && length == static_cast<size_t>(kPieceLength);
    }
    return list;
}

bool CModelInfoCalc::IsUndefined(const std::vector<CString>& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) && index < kMaxModels && list[index] == "undefined";
}

std::optional<int> CModelInfoCalc::ModelFromList(const std::vector<CString>& list, int index)
{
    if (index < 0 || index >= kMaxModels || index >= static_cast<int>(list.size()))
        return 0;
    const CString& text = list[static_cast<size_t>(index)];
    if (text == "undefined")
        return std::nullopt;
    // Any entry containing a parenthesis stands for the reserved model.
    if (text.Find('(') >= 0)
        return ModelInfoProducts::kReservedModel;
    // strtol reads leading digits only; text without them gives 0.
    return static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
}

int CModelInfoCalc::ListIndexForModel(const std::vector<CString>& list, int model, int cs)
{
    CString wanted;
    // The reserved model is found by its list text only up to kThermalSplitCs; above that it is
    // found by its number.
    if (model == ModelInfoProducts::kReservedModel && cs <= kThermalSplitCs)
        wanted = ModelInfoProducts::kReservedListText;
    else
        wanted.Format("%d", model);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

long CModelInfoCalc::FeedbackWord(double feedbackEntry)
{
    // Hundredths, rounded and clamped to the 32-bit range. Example: 2.5 gives 250.
    return static_cast<long>(std::clamp(RoundToNearestUnit(feedbackEntry * 100.0), -2147483648.0, 2147483647.0));
}

bool CModelInfoCalc::ScaleCurrent(double& value, bool toDrive, long feedback)
{
    if (feedback == 0)
        return false;
    // Example: feedback 250 gives 3276700 / 250 = 13106.8 per amp.
    const double perAmp = kCurrentScale / static_cast<double>(feedback);
    value = toDrive ? value * perAmp : value / perAmp;
    return true;
}

bool CModelInfoCalc::ScaleThermal(double& value, bool toDrive)
{
    return ReciprocalOf(kThermalScale, value, toDrive);
}

std::optional<long> CModelInfoCalc::ThermalTimeConstant(long thermal)
{
    if (thermal == 0)
        return std::nullopt;
    // Adding 0.5 before truncating rounds half up for positive results. Example: thermal 100 gives
    // 32.768 + 0.5, which becomes 33.
    return static_cast<long>(std::trunc(kThermalScale / static_cast<double>(thermal) + 0.5));
}

std::optional<double> CModelInfoCalc::BusVolts(double raw, double scale)
{
    if (scale == 0)
        return std::nullopt;
    // Example: raw 16383.5 at scale 400 gives 200 V.
    return raw * scale / kBusScale;
}

std::optional<double> CModelInfoCalc::BusVoltsToRaw(double volts, double scale)
{
    if (scale == 0)
        return std::nullopt;
    return volts * kBusScale / scale;
}
