/*
 * Routes each backup computation to one of two Tavro digital I/O definition sets, chosen by side,
 * or to the free functions of the tuning and filter code. An I/O listing runs in order:
 * StartIoDefinitions clears old connections, loads the side's definitions from the factory file
 * and asks the drive for its pin assignments. The drive's responses then pass through
 * HandleIoResponse while IsIoReceiving reports whether the transfer is still receiving, and
 * BuildIoFunctionList formats the result. The filter methods read the parameter table held by
 * reference.
 */
#include "BackupComputations.h"

#include <algorithm>
#include <iterator>

#include "platform/core/DebugLog.h"
#include "setup/tuning/CurrentLoopTuning.h"
#include "setup/tuning/FilterDesign.h"

CTavroIoDefinitions& CBackupComputations::Side(int side)
{
    // Any side other than kOutputs selects the inputs. The cast gives both branches of the
    // conditional the shared base type.
    return side == kOutputs ? static_cast<CTavroIoDefinitions&>(m_outputs) : m_inputs;
}

bool CBackupComputations::LoadSide(int side, int variant)
{
    // LoadDefinitions is called on the concrete member of each side. A failure is logged with that
    // side's m_loadError.
    const int loaded = side == kOutputs ? m_outputs.LoadDefinitions(variant, m_factoryFile)
                                        : m_inputs.LoadDefinitions(variant, m_factoryFile);
    if (!loaded)
        AfxDebugLog("I/O definitions of variant %d: %s", variant, Side(side).m_loadError.GetString());
    return loaded != 0;
}

bool CBackupComputations::StartIoDefinitions(int side, int drive, int variant, CDistMngrResponseReceiver& receiver)
{
    // Connections of an earlier drive must not show up in this one's list.
    Side(side).m_connections.clear();
    // Pin assignments are requested only when the load succeeded.
    return LoadSide(side, variant) && Side(side).RequestPinAssignments(drive, receiver) != 0;
}

bool CBackupComputations::IsIoReceiving(int side)
{
    return Side(side).m_transferState == CTavroIoDefinitions::kReceiving;
}

int CBackupComputations::HandleIoResponse(int side, const CAmpResponseToGui& response)
{
    return Side(side).OnPinAssignmentResponse(response);
}

CString CBackupComputations::BuildIoFunctionList(int side)
{
    const CTavroIoDefinitions& io = Side(side);
    CString list;
    // Writes one line per pin that has a definition and at least one function, and names only the
    // first function, for example "    name --> function (Active=state)" followed by CRLF.
    // "<Unknown>" marks a function id missing from the table.
    for (int pin = 0; pin < io.m_pins.GetSize(); ++pin) {
        const CTavroIoPinDefinition* definition = io.m_pins[pin];
        std::vector<CFunctionAndBit> functions;
        io.GetPinFunctions(pin, functions);
        if (!definition || functions.empty())
            continue;
        const CFunctionAndBit first = functions.front();
        const CTavroIoFunctionDefinition* function = io.m_functions.Find(first.m_function);
        list += "    " + definition->m_name + " --> ";
        list += function ? function->FormatName(first.m_bit) : CString("<Unknown>");
        if (function && function->m_setActive) {
            CString level;
            level.Format(" (Active=%s)", definition->GetStateText(io.GetConnectionLevel(first.m_function, pin,
                                                                                         first.m_bit)).GetString());
            list += level;
        }
        list += "\r\n";
    }
    return list;
}

double CBackupComputations::CalcCurrentLoopBandwidth(int masterGain, int resistance, int inductance,
                                                     int proportionalGain, int busVolts, double currentGain)
{
    return ::CalcCurrentLoopBandwidth(masterGain, resistance, inductance, proportionalGain, busVolts, currentGain);
}

bool CBackupComputations::GetDriveFilterType(int drive, int filter, int& type)
{
    // The free function takes the filter before the drive, the reverse of this method's parameter
    // order.
    return ::GetDriveFilterType(m_table, filter, drive, type) != 0;
}

bool CBackupComputations::CalcFilterArgsFromCoefficients(int type, const int coefficients[6], int guess, double fs,
                                                         FilterSolution& out)
{
    // A copy of type is handed to the solver, and out.type takes its value only after a successful
    // solve.
    int found = type;
    FilterArguments solved;
    if (!::CalcFilterArgsFromCoefficients(found, coefficients[0], coefficients[1], coefficients[2], coefficients[3],
                                          coefficients[4], coefficients[5], guess, fs, solved))
        return false;
    out.type = found;
    // On success every solved argument is copied into out.args; on failure out is left untouched.
    std::copy(std::begin(solved.arg), std::end(solved.arg), std::begin(out.args));
    return true;
}

CString CBackupComputations::GetFilterTypeCode(int type) { return ::GetFilterTypeCode(type); }
