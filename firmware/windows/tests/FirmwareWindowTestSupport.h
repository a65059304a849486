// What the firmware windows' tests share: a fake tty tree whose one port leads
// to the simulated boot loader, boot images of three processors, update files
// made as the factory makes them, status lines read back with their format,
// and a stand-in for the frame's communications that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "firmware/SerialFlashProgrammerScript.h"
#include "firmware/tests/FirmwareTestSupport.h"
#include "firmware/windows/FirmwareDlgBase.h"
#include "firmware/windows/FirmwareLinkControl.h"
#include "foundation/Scramblers.h"
#include "platform/core/MessageBox.h"
#include "platform/io/SerialPortEnum.h"
#include "testing/FakeTtyTree.h"
#include "testing/SimulatedBootLoader.h"
#include "testing/TempDir.h"
#include "testing/WaitFor.h"

namespace fwwin {

class RecordingLink : public CFirmwareLinkControl {
public:
    // Returns whether the link was open before this call and always leaves it closed. The first
    // call gives 1 and logs "close"; a second call without a reopen gives 0 and logs "closed
    // already".
    int CloseLinkForRun() override
    {
        calls.push_back(open ? "close" : "closed already");
        const int was = open;
        open = 0;
        return was;
    }
    // Logs "reopen" and marks the link open whatever its state was, so a close, reopen, close
    // sequence logs "close" both times.
    void ReopenLinkAfterRun() override
    {
        calls.push_back("reopen");
        open = 1;
    }
    // Starts at 1 so that the first close in a test logs "close" and returns 1, as a frame with a
    // live link would.
    int open = 1;
    // Tests compare this whole list, e.g. a normal run must leave exactly {"close", "reopen"} and
    // a run stopped before the drive is touched must leave it empty.
    std::vector<std::string> calls;
};

// One status line as read back from the rich edit box. The colour and style come from the line's
// first character only.
struct StatusLine {
    std::string text;
    COLORREF colour;
    // Bit mask built by StatusLines: 1 bold, 2 italic, 4 underline; e.g. bold italic text gives 3.
    int style;
};

// The status lines with the colour and style of their first character.
inline std::vector<StatusLine> StatusLines(CDRichEditCtrl& box)
{
    CString all;
    box.GetWindowText(all);
    std::vector<StatusLine> lines;
    const std::string text = all.GetString();
    size_t start = 0;
    // Each '\r' or '\n' ends a segment, and the empty segment inside a "\r\n" pair is skipped by
    // the end > start test. Example: "ab\r\ncd" gives "ab" (0..2), skips 3..3, then gives "cd"
    // (4..6).
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            // Selects only the first character so that the queried format is that character's,
            // even if later characters differ. As a side effect the box's selection is moved.
            box.SetSel(static_cast<long>(start), static_cast<long>(start + 1));
            CHARFORMAT format{};
            // CHARFORMAT must carry its own size before the query, or the control may not fill it.
            format.cbSize = sizeof format;
            box.GetSelectionCharFormat(format);
            const int style = ((format.dwEffects & CFE_BOLD) ? 1 : 0) | ((format.dwEffects & CFE_ITALIC) ? 2 : 0) |
                              ((format.dwEffects & CFE_UNDERLINE) ? 4 : 0);
            lines.push_back({text.substr(start, end - start), format.crTextColor, style});
        }
        // When no separator is left, end equals the text size, so this step ends the loop.
        start = end + 1;
    }
    return lines;
}

inline std::vector<std::string> Texts(const std::vector<StatusLine>& lines)
{
    std::vector<std::string> texts;
    for (const StatusLine& line : lines)
        texts.push_back(line.text);
    return texts;
}

inline bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Taking the scripted log also empties it, so each call returns only the boxes shown since the
// previous call. Boxes mentioning a successful image export are dropped so that they don't disturb
// tests that look for other boxes.
inline std::vector<std::string> Boxes()
{
    std::vector<std::string> boxes;
    for (const CString& box : AfxTakeScriptedMessageLog())
        if (box.Find("Image successfully exported") < 0)
            boxes.push_back(box.GetString());
    return boxes;
}

// Substring match, so a test can check a box by a fragment such as a path or a message prefix.
inline bool AnyBoxHas(const std::vector<std::string>& boxes, const std::string& text)
{
    for (const std::string& box : boxes)
        if (box.find(text) != std::string::npos)
            return true;
    return false;
}

// One processor of the simulated drive. processors[cpu - 1] holds CPU number cpu, so cpu must be 1
// to 3.
struct Processor {
    // 1-based processor number, passed to the boot-image and boot-loader calls.
    int cpu;
    // Boot-image bytes of the kernel that ExpectFlashed compares with what the boot loader
    // received.
    std::vector<uint8_t> kernel;
    // Firmware blocks of address and words. The factory firmware file is built from them, and the
    // flash contents are expected to equal their FlashOf.
    std::vector<fwtest::Block> blocks;
};

class FirmwareWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory folder must exist before Factory writes files into it.
        std::filesystem::create_directories(dir.File("factory"));
        tree = std::make_unique<FakeTtyTree>(dir.File("tty"));
        // Only one port exists. ttyUSB0 in the fake tree links to the simulated boot loader's
        // port, so any port chosen from the enumerator reaches the boot loader.
        tree->AddPort("ttyUSB0", boot.PortName(), "Drive Boot Port", true);
        // Points serial-port enumeration at the fake tree for this test. TearDown resets the roots
        // to empty strings so that later tests don't see this tree.
        CSerialPortEnumerator::SetRoots(tree->classFolder().c_str(), tree->deviceFolder().c_str());
        // Three processors with their own kernel and firmware. CPU1 has two firmware blocks, CPU2
        // and CPU3 one each, and CPU3 uses an address range apart from the other two.
        processors = {
            {1, fwtest::BootImage(1, {{0x8000, fwtest::Words(64, 0x1000)}}),
             {{0x080000, fwtest::Words(600, 0x0101)}, {0x0A0000, fwtest::Words(7, 9)}}},
            {2, fwtest::BootImage(2, {{0x8000, fwtest::Words(48, 0x2000)}}), {{0x080000, fwtest::Words(129, 0x0202)}}},
            {3, fwtest::BootImage(3, {{0x20000000, fwtest::Words(32, 0x3000)}}),
             {{0x00200000, fwtest::Words(200, 0x0303)}}},
        };
        // Discards message boxes left in the log by earlier tests, so the first Boxes() call in a
        // test sees only its own.
        AfxTakeScriptedMessageLog();
    }
    void TearDown() override { CSerialPortEnumerator::SetRoots("", ""); }

    // Writes the bytes as image text under factory/, replacing any earlier file, and returns the
    // full path.
    std::string Factory(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        dir.Write("factory/" + name, fwtest::ImageText(bytes));
        return dir.File("factory/" + name);
    }
    // Rewritten on every call, so it can also restore a kernel file that a test corrupted.
    std::string KernelFile(int cpu) { return Factory("kernel" + std::to_string(cpu) + ".txt", processors[cpu - 1].kernel); }
    // Builds the boot image from the processor's blocks each time. Calling it again restores a
    // firmware file that a test overwrote.
    std::string FirmwareFile(int cpu)
    {
        const Processor& p = processors[static_cast<size_t>(cpu - 1)];
        return Factory("firmware" + std::to_string(cpu) + ".txt", fwtest::BootImage(cpu, p.blocks));
    }

    // An update of CPU1 alone, scrambled as exported; constants left out on request.
    std::string MakeUpdateFile(const std::string& name, bool withPart = true, bool withTotal = true)
    {
        CSerialFlashProgrammerScript script;
        if (withPart)
            script.SetConstant("PartNum", "QX-100");
        script.SetConstant("Processor", "F28377:CPU1");
        script.SetConstantInt("Baudrate", 115200);
        script.AppendScript("OpenPort\n");
        script.AddSetCpu(1);
        // The kernel and firmware files are written to the factory folder at this point, so the
        // script refers to files that exist.
        script.AddLoadKernel(KernelFile(1).c_str(), 0);
        script.AppendScript("AutoBaudLock\n");
        script.AddLoadFirmware(FirmwareFile(1).c_str(), 0);
        // Set only after every load has been added, because GetTotalFileSize reflects what the
        // script holds at that moment.
        if (withTotal)
            script.SetConstantInt("TotalFileSize", script.GetTotalFileSize());
        // The plain script goes to plain.tmp first and is then scrambled into the named file with
        // the update-file seed and size limit. Failures are reported by EXPECT, and the path is
        // returned anyway.
        EXPECT_EQ(script.WriteUpdateFile(dir.File("plain.tmp").c_str()), 1) << script.GetErrorText().GetString();
        EXPECT_EQ(ScrambleFile(dir.File("plain.tmp").c_str(), dir.File(name).c_str(),
                               CSerialFlashProgrammerScript::kUpdateFileSeed, 1,
                               CSerialFlashProgrammerScript::kMaxUpdateFileBytes),
                  1);
        return dir.File(name);
    }

    // Recreates the ttyUSB0 link so that it points at the boot loader's port again.
    void RelinkPort()
    {
        const std::string link = tree->deviceFolder() + "/ttyUSB0";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(boot.PortName(), link);
    }

    // Polls with WaitFor because the simulated boot loader may finish after the window's call
    // returns. The kernel and the flash contents of the one processor are checked separately so
    // that a failure shows which one differs.
    void ExpectFlashed(int cpu)
    {
        const Processor& p = processors[static_cast<size_t>(cpu - 1)];
        EXPECT_TRUE(WaitFor([&] { return boot.Kernel(cpu) == p.kernel; })) << "cpu " << cpu;
        EXPECT_TRUE(WaitFor([&] { return boot.FlashOf(cpu) == fwtest::FlashOf(p.blocks); })) << "cpu " << cpu;
    }

    TempDir dir;
    SimulatedBootLoader boot;
    // Held by pointer because it can only be built in SetUp, once dir gives its folder.
    std::unique_ptr<FakeTtyTree> tree;
    std::vector<Processor> processors;
};

}  // namespace fwwin
