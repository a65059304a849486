// CFirmwareImageCheck: reads a kernel or firmware file of the boot loaders'
// text format to its end without sending anything, so that a run can refuse a
// file that would fail part way, before a processor's flash is erased.
#pragma once

#include "platform/core/String.h"

class CFirmwareImageCheck {
public:
    // True when the kernel file holds hex bytes to its end; else the reason, naming the file.
    static bool CheckKernel(const CString& path, CString& error);
    // True when the firmware file holds a whole stream for the processor (Cpu of
    // CSerialFlashProgrammer): header, blocks, and the empty block that ends it.
    static bool CheckFirmware(const CString& path, int cpuCode, CString& error);
};
