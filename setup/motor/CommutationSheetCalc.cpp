/*
 * Holds the commutation sheet's decisions as pure functions. They resolve feedback box exclusions,
 * work out which boxes the motor and hardware allow, and read the motor type and feedback mask
 * back from drive registers. ComputeCounts turns the pole and line entries into counts, cycles and
 * a scaling word. Unheld and Listed then read these three values through one row table, so the
 * check and the listing follow the same order.
 */
#include "setup/motor/CommutationSheetCalc.h"

#include <climits>
#include <cmath>
#include <vector>

#include "foundation/NumberHelpers.h"
#include "setup/motor/CommutationConfigLayout.h"

namespace {
// AvailableFeedback masks its result with this set.
constexpr int kAllFeedback = kFeedbackQuadrature | kFeedbackSinCos | kFeedbackResolver | kFeedbackAbsEncoder |
                             kFeedbackTach | kFeedbackHall;

std::optional<CommutationCounts> Linear(double pitch, double resolution)
{
    if (!(resolution > 0) || !std::isfinite(pitch))
        return std::nullopt;
    // Example: pitch 32 and resolution 1 give 320 counts over one cycle.
    const double counts = RoundHalfAway(pitch * 10 / resolution);
    if (!(counts >= 1 && counts <= INT_MAX))
        return std::nullopt;
    return CommutationCounts{static_cast<int>(counts), 1, 0};
}

std::optional<CommutationCounts> Rotary(double poles, double lines)
{
    // Lines must be at least 1 with four times lines within int; poles must be 0 to INT_MAX.
    if (!(lines >= 1 && lines * 4 <= INT_MAX) || !(poles >= 0 && poles <= INT_MAX))
        return std::nullopt;
    // The casts truncate fractional lines and poles.
    const unsigned c = 4u * static_cast<unsigned>(lines);
    const unsigned pairs = static_cast<unsigned>(poles) / 2;
    // Fewer than two poles give no pole pairs and no result.
    if (pairs == 0)
        return std::nullopt;
    // Counts and pairs are reduced by their common divisor. Example: 1000 lines and 8 poles give
    // 4000 and 4, reduced to 1000 counts per cycle; 6 poles give 4000 and 3, unreduced.
    const unsigned g = BinaryGcd(c, pairs);
    return CommutationCounts{static_cast<int>(c / g), static_cast<int>(pairs / g), 0};
}
}  // namespace

int CCommutationSheetCalc::ApplyExclusions(int mask, int bit)
{
    int cleared = 0;
    switch (bit) {
    case kFeedbackQuadrature:
        cleared = kFeedbackResolver | kFeedbackSinCos;
        break;
    case kFeedbackSinCos:
        cleared = kFeedbackQuadrature | kFeedbackResolver;
        break;
    case kFeedbackResolver:
        cleared = kFeedbackSinCos | kFeedbackQuadrature | kFeedbackAbsEncoder;
        break;
    case kFeedbackAbsEncoder:
        cleared = kFeedbackHall | kFeedbackResolver;
        break;
    case kFeedbackHall:
        cleared = kFeedbackAbsEncoder;
        break;
    default:
        break;
    }
    // The checked bit itself is always set, since no case clears its own bit. Example: Hall plus
    // quadrature, then checking absolute encoder, leaves quadrature plus absolute encoder.
    // Tachometer and unknown bits clear nothing.
    return (mask | bit) & ~cleared;
}

int CCommutationSheetCalc::AvailableFeedback(int motorType, std::optional<int> hardwareWord, bool absEncFirmwareOk)
{
    // Without the hardware word the type number stands in: no bit 4, 7 or 15.
    const int w = hardwareWord.value_or(motorType);
    // Quadrature is always available; the Hall and tachometer boxes depend only on the motor type.
    int available = kFeedbackQuadrature;
    if (motorType != kMotorBrush && motorType != kMotorInduction)
        available |= kFeedbackHall;
    if (motorType != kMotorTwoPhase && motorType != kMotorInduction)
        available |= kFeedbackTach;
    if (w & 0x80)
        available |= kFeedbackResolver;
    if (w & 0x10)
        available |= kFeedbackSinCos;
    // The absolute encoder needs both the hardware bit and firmware support.
    if ((w & 0x8000) && absEncFirmwareOk)
        available |= kFeedbackAbsEncoder;
    return available & kAllFeedback;
}

std::optional<int> CCommutationSheetCalc::MotorTypeFromCim(int cim)
{
    switch (cim) {
    case kInitSmartComm:
    case kInitHall:
    case kInitTwoPhase:
    case kInitResolver:
    case kInitAbsEncoder:
        return kMotorBrushless;
    case kInitBrush:
        return kMotorBrush;
    case kInitInduction:
        return kMotorInduction;
    default:
        return std::nullopt;
    }
}

int CCommutationSheetCalc::FeedbackFromDrive(int m, int c)
{
    const bool quadrature = (m & 0x01) != 0;
    // Quadrature wins over sin/cos, and either rules out a resolver. A resolver init rules out the
    // absolute encoder and the reverse. Example: m = 0x03 gives quadrature only.
    const bool sinCos = (m & 0x02) && !quadrature;
    const bool resolver = ((m & 0x04) || c == kInitResolver) && c != kInitAbsEncoder && !sinCos && !quadrature;
    const bool absEncoder = ((m & 0x08) || c == kInitAbsEncoder) && c != kInitResolver && c != kInitHall;
    const bool hall = (m & 0x20) || c == kInitHall;
    const bool tach = (m & 0x10) != 0;
    return (quadrature ? kFeedbackQuadrature : 0) | (sinCos ? kFeedbackSinCos : 0) |
           (resolver ? kFeedbackResolver : 0) | (absEncoder ? kFeedbackAbsEncoder : 0) | (tach ? kFeedbackTach : 0) |
           (hall ? kFeedbackHall : 0);
}

std::optional<CommutationCounts> CCommutationSheetCalc::ComputeCounts(int motorKind, double poleEntry,
                                                                      double linesEntry)
{
    std::optional<CommutationCounts> result =
        motorKind == 1 ? Linear(poleEntry, linesEntry) : Rotary(poleEntry, linesEntry);
    if (!result || result->counts <= 0 || result->cycles <= 0)
        return std::nullopt;
    // Unsigned: one or two counts give scalings beyond INT_MAX.
    result->scaling = static_cast<DWORD>(std::floor(4294967295.0 / result->counts + 0.5));
    return result;
}

double CCommutationSheetCalc::CountsPerCycle(double counts, double cycles)
{
    // Zero cycles give 0 rather than a division by zero.
    return cycles == 0 ? 0.0 : counts / cycles;
}

namespace {
struct CountRow {
    const char* name;
    double value;
    double high;
};

std::vector<CountRow> Rows(const CommutationCounts& counts)
{
    // Fixed order of cycles, rollover and scaling; both Unheld and Listed walk it.
    return {{"Comm Cycles/CCR", static_cast<double>(counts.cycles), CCommutationSheetCalc::kMaxCount},
            {"Comm Count Rollover", static_cast<double>(counts.counts), CCommutationSheetCalc::kMaxCount},
            {"Scaling", static_cast<double>(counts.scaling), CCommutationSheetCalc::kMaxScaling}};
}
}  // namespace

CString CCommutationSheetCalc::Unheld(const CommutationCounts& counts)
{
    for (const CountRow& row : Rows(counts))
        if (!(row.value >= 1 && row.value <= row.high)) {
            CString why;
            why.Format("%s would be %.0f; the drive holds 1 to %.0f.", row.name, row.value, row.high);
            return why;
        }
    return CString();
}

CString CCommutationSheetCalc::Listed(const CommutationCounts& counts)
{
    CString listed;
    for (const CountRow& row : Rows(counts)) {
        CString line;
        // Each row ends with a CR LF pair.
        line.Format("%s = %.0f\r\n", row.name, row.value);
        listed += line;
    }
    return listed;
}
