/*
 * Works out the checked state and the enabled state of the numbered command-mode boxes from the
 * drive state in m_s and helpers such as Cs, Position and Pulse. Click turns a box click into new
 * mode and input-type bit values, starting from the last values the caller passes in. Boxes 5 to
 * 11 cannot be unchecked by a click, so the caller must honour the recheck flag.
 */
#include "setup/motor/CommandModeBoxes.h"

bool CCommandModeBoxes::TwoPhaseHardware() const
{
    // True only on a Cs16 drive whose cim is 4 and whose mdl14, converted to int, has bit 8 set.
    return Cs16() && m_s.cim == 4 && (static_cast<int>(m_s.mdl14) & 8);
}

bool CCommandModeBoxes::Checked(int id) const
{
    switch (id) {
    case 1: return true;
    case 2: return Velocity();
    case 3: return Position();
    // The two-phase box is checked for control system 9 with velocity or position, and for
    // two-phase hardware or mode.
    case 4: return (Cs() == 9 && (Velocity() || Position())) || TwoPhaseHardware() || TwoPhase();
    // One input drives the loop: never analog in position mode or behind the pulse follower.
    case 5: return !Position() && (!Pulse() || Cs16()) && !Checked(8);
    // The version register's hundredths can land just below the decimal value.
    case 6: return Pulse() && Type() == 3 && m_s.version + 1e-9 >= 3.04 && !Cs16();
    case 7: return Position() && !Pulse();
    case 8: return Pulse() && Type() != 3;
    case 9: return Type() == 0;
    case 10: return !Cs16() && Type() == 1;
    case 11: return Type() == 2;
    // Boxes 12 and 13 mirror inputType bits 8 and 16 directly.
    case 12: return (m_s.inputType & 8) != 0;
    case 13: return (m_s.inputType & 16) != 0;
    default: return false;
    }
}

bool CCommandModeBoxes::Enabled(int id) const
{
    const int cs = Cs();
    // Control system 5, or a Cs16 drive, is needed by most loop boxes.
    const bool fullCs = cs == 5 || Cs16();
    // Input type 3 splits a pulse input into PWM (pwmInput) and the other pulse types
    // (pulseInput).
    const bool pulseInput = Pulse() && Type() != 3;
    const bool pwmInput = !Cs16() && Pulse() && Type() == 3;
    switch (id) {
    // The velocity box is locked for control systems 1, 9, 10 and 11 and on two-phase hardware.
    case 2: return cs != 1 && cs != 9 && cs != 10 && cs != 11 && !TwoPhaseHardware();
    case 3: return fullCs && !TwoPhaseHardware();
    case 5: return fullCs && !Position();
    case 6: return cs == 5 && !Position() && !Cs16();
    case 7: return Position();
    case 8: return fullCs && Position();
    case 9: return pulseInput && Position();
    case 10: return !Cs16() && pulseInput;
    case 11: return pulseInput && Position();
    case 12:
    case 13: return pwmInput;
    // Boxes 1 and 4, and any unknown id, are never enabled.
    default: return false;
    }
}

CommandModeClick CCommandModeBoxes::Click(int id, bool checked, int lastMode, int lastType)
{
    CommandModeClick click;
    // Ids 5 to 11 act as one-way choices: unchecking one only sets recheck, and no mode or input
    // type is set.
    const bool oneWay = id >= 5 && id <= 11;
    if (oneWay && !checked) {
        click.recheck = true;
        return click;
    }
    // Input-type cases replace only bits 0 and 1 and keep the rest. Example: lastType 10 keeps 8,
    // so box 10 gives 1 | 8 = 9.
    const int otherTypeBits = lastType & ~3;
    switch (id) {
    // Checking sets bit 2 and clears bit 16; unchecking clears bit 2 only. Example: lastMode 17
    // checked gives 1 | 2 = 3.
    case 2: click.mode = checked ? ((lastMode & ~16) | 2) : (lastMode & ~2); break;
    case 3: click.mode = checked ? ((lastMode & ~16) | 4) : (lastMode & ~4); break;
    // Box 4 sets bits 1 and 16 whether it was checked or unchecked.
    case 4: click.mode = lastMode | 1 | 16; break;
    case 5:
    case 7: click.mode = lastMode & ~8; break;
    case 6:
        // The PWM box selects type 3 and sets bit 8 while clearing bit 16.
        click.mode = (lastMode & ~16) | 8;
        click.inputType = 3 | otherTypeBits;
        break;
    case 8:
        click.mode = lastMode | 8;
        click.inputType = otherTypeBits;
        break;
    case 9:
    case 10:
    case 11:
        click.uncheckOtherTypes = true;
        // Ids 9, 10 and 11 select input types 0, 1 and 2.
        click.inputType = (id - 9) | otherTypeBits;
        break;
    default: break;
    }
    return click;
}
