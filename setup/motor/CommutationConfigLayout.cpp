/*
 * Decides what the commutation configuration page shows, from the motor type and a feedback mask.
 * The result holds the numbered groups in the left and right columns, which rows are enabled, and
 * which initialisation methods are offered. EffectiveFeedback should filter the mask first,
 * dropping the absolute encoder when the firmware is too old. Arrange works out smartCommutation
 * before autoPhase and the right groups, because both depend on it. DefaultMethod and MethodName
 * pick and name one method.
 */
#include "setup/motor/CommutationConfigLayout.h"

namespace {
// The feedback kinds that can commutate; the tachometer is left out.
constexpr int kCommutationFeedback =
    kFeedbackQuadrature | kFeedbackHall | kFeedbackResolver | kFeedbackAbsEncoder | kFeedbackSinCos;
constexpr int kAnyFeedback = kCommutationFeedback | kFeedbackTach;

bool Has(int mask, int bits)
{
    return (mask & bits) != 0;
}

std::vector<int> LeftGroups(bool brushless, int mask)
{
    // Group 16 is always present and always first.
    std::vector<int> groups{16};
    if (brushless) {
        groups.push_back(0);
        if (Has(mask, kCommutationFeedback))
            groups.push_back(1);
    }
    // The resolver group 19 comes in for any motor type and takes precedence over group 2.
    if (Has(mask, kFeedbackResolver))
        groups.push_back(19);
    else if (brushless && Has(mask, kCommutationFeedback | kFeedbackTach))
        groups.push_back(2);
    return groups;
}

std::vector<int> RightGroups(bool brushless, int mask, bool smart, bool autoPhase)
{
    std::vector<int> groups;
    if (brushless) {
        groups.push_back(17);
        // Group 6 needs Hall, resolver or absolute encoder feedback.
        if (Has(mask, kFeedbackHall | kFeedbackResolver | kFeedbackAbsEncoder))
            groups.push_back(6);
    }
    if (smart)
        groups.push_back(7);
    if (autoPhase)
        groups.push_back(14);
    return groups;
}

std::vector<int> Methods(int motorType, int mask)
{
    // Brush and induction motors get one fixed method; any other non-brushless type gets none.
    if (motorType == kMotorBrush)
        return {kInitBrush};
    if (motorType == kMotorInduction)
        return {kInitInduction};
    if (motorType != kMotorBrushless)
        return {};
    std::vector<int> methods;
    if (Has(mask, kFeedbackHall))
        methods.push_back(kInitHall);
    if (Has(mask, kFeedbackResolver))
        methods.push_back(kInitResolver);
    // Smart commutation and the absolute encoder are offered only without Hall or resolver, and
    // smart commutation also needs no absolute encoder.
    if (!Has(mask, kFeedbackHall | kFeedbackResolver)) {
        if (Has(mask, kFeedbackQuadrature | kFeedbackSinCos) && !Has(mask, kFeedbackAbsEncoder))
            methods.push_back(kInitSmartComm);
        if (Has(mask, kFeedbackAbsEncoder))
            methods.push_back(kInitAbsEncoder);
    }
    // Two-phase is offered whenever there is no tachometer. Example: Hall plus quadrature gives
    // Hall and Two-phase.
    if (!Has(mask, kFeedbackTach))
        methods.push_back(kInitTwoPhase);
    return methods;
}
}  // namespace

int CCommutationConfigLayout::EffectiveFeedback(int feedbackMask, double firmwareVersion, double absEncMinVersion)
{
    // A function the factory file does not list (-1.0) is open to every firmware.
    const bool absEncoderUsable = absEncMinVersion <= firmwareVersion;
    // Example: firmware 3.1 against a minimum of 4.0 clears the absolute encoder bit. A NaN on
    // either side also fails the comparison and clears it.
    return absEncoderUsable ? feedbackMask : feedbackMask & ~kFeedbackAbsEncoder;
}

CommutationConfigLayoutResult CCommutationConfigLayout::Arrange(int motorType, int mask)
{
    const bool brushless = motorType == kMotorBrushless;
    CommutationConfigLayoutResult r;
    r.leftGroups = LeftGroups(brushless, mask);
    r.hallEdgeEnabled = brushless && Has(mask, kFeedbackHall);
    r.indexRowsEnabled = brushless && Has(mask, kFeedbackQuadrature | kFeedbackAbsEncoder | kFeedbackSinCos);
    r.noneRowEnabled = brushless && Has(mask, kAnyFeedback);
    // Needs quadrature or sin/cos, and neither Hall nor absolute encoder; a resolver does not
    // block it.
    r.smartCommutation = brushless && !Has(mask, kFeedbackHall | kFeedbackAbsEncoder) &&
                         Has(mask, kFeedbackQuadrature | kFeedbackSinCos);
    // Auto-phase and smart commutation never both hold, which is why smartCommutation must be set
    // first.
    r.autoPhase = !r.smartCommutation && brushless && Has(mask, kCommutationFeedback);
    r.rightGroups = RightGroups(brushless, mask, r.smartCommutation, r.autoPhase);
    r.methods = Methods(motorType, mask);
    // The resolver offset follows the resolver bit regardless of the motor type.
    r.resolverOffsetWritable = Has(mask, kFeedbackResolver);
    return r;
}

int CCommutationConfigLayout::DefaultMethod(int motorType, int mask)
{
    switch (motorType) {
    case kMotorBrush:
        return kInitBrush;
    case kMotorInduction:
        return kInitInduction;
    case kMotorBrushless:
        // Brushless precedence is Hall, resolver, absolute encoder; otherwise smart commutation,
        // even with an empty mask.
        if (Has(mask, kFeedbackHall))
            return kInitHall;
        if (Has(mask, kFeedbackResolver))
            return kInitResolver;
        if (Has(mask, kFeedbackAbsEncoder))
            return kInitAbsEncoder;
        return kInitSmartComm;
    default:
        return 0;
    }
}

const char* CCommutationConfigLayout::MethodName(int method)
{
    static const char* const kNames[] = {"",          "Smart Comm",        "Brush",         "Hall",
                                         "Two-phase", "Induction",         "Induction No Sens",
                                         "Phase Finding", "Resolver", "Abs Encoder"};
    // The table is indexed by method number; 0 and any value outside 1 to 9 give an empty name.
    if (method < 1 || method > 9)
        return "";
    return kNames[method];
}
