// Whole firmware updates over a serial line against the simulated boot
// loader: packed into an update file, unpacked, checked and run; and the same
// update run again after each kind of fault on the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FirmwareTestSupport.h"
#include "testing/SimulatedBootLoader.h"
#include "firmware/SerialFlashProgrammerScript.h"
#include "foundation/Scramblers.h"
#include "platform/core/Clock.h"
#include "testing/TempDir.h"
#include "testing/WaitFor.h"

using namespace fwtest;

namespace {

// One processor's share of the update: the cpu number given to AddSetCpu, the kernel image bytes,
// and the firmware blocks that BootImage packs into its firmware file; ExpectFlashed compares the
// simulated loader against both.
struct Processor {
    int cpu;
    std::vector<uint8_t> kernel;
    std::vector<Block> blocks;
};

class FirmwareUpdateTest : public ::testing::Test {
protected:
    // Factory files go into factory/, and ReadUpdateFile unpacks into unpack/, so both folders
    // must exist before PackAndUnpack runs.
    void SetUp() override
    {
        std::filesystem::create_directory(dir.File("factory"));
        std::filesystem::create_directory(dir.File("unpack"));
        // Cpu 3 is the one the reports call CM; cpu 1 has two blocks, so its firmware holds more
        // than one load block.
        processors = {
            {1, BootImage(1, {{0x8000, Words(64, 0x1000)}}), {{0x080000, Words(260, 0x0101)}, {0x0A0000, Words(7, 9)}}},
            {2, BootImage(2, {{0x8000, Words(48, 0x2000)}}), {{0x080000, Words(129, 0x0202)}}},
            {3, BootImage(3, {{0x20000000, Words(32, 0x3000)}}), {{0x00200000, Words(200, 0x0303)}}},
        };
        // The runner sends every command through this programmer, and the programmer reports to
        // the recorder, so both links must be in place before PackAndUnpack checks the script or
        // Run starts it.
        programmer.SetReportCallback(&reports);
        runner.SetProgrammer(&programmer);
    }

    // Writes the bytes as image text under factory/ and returns the full path, which the Add...
    // calls take; as the recording test elsewhere shows, the script itself names only the base
    // name of the file.
    std::string Factory(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        dir.Write("factory/" + name, ImageText(bytes));
        return dir.File("factory/" + name);
    }

    // Records the update as the factory does, exports it scrambled and
    // imports it into the runner as a customer does.
    void PackAndUnpack(int processorCount)
    {
        // This is a separate script object from runner, so runner learns the script and its files
        // only through the scrambled update file.
        CSerialFlashProgrammerScript factory;
        factory.SetConstant("PartNum", "QX-100");
        factory.SetConstantInt("Baudrate", 115200);
        factory.AppendScript("OpenPort\n");
        // For three processors the script is OpenPort, then SetCpu, kernel and firmware for each
        // cpu, with ResetCpu1AndBootCpu2 after cpu 1 and ResetCpu1AndLoadCm after cpu 2, then
        // ReportAction and ClosePort.
        for (int i = 0; i < processorCount; ++i) {
            const Processor& p = processors[static_cast<size_t>(i)];
            const std::string n = std::to_string(p.cpu);
            factory.AddSetCpu(p.cpu);
            factory.AddLoadKernel(Factory("kernel" + n + ".txt", p.kernel).c_str(), 0);
            factory.AddLoadFirmware(Factory("firmware" + n + ".txt", BootImage(p.cpu, p.blocks)).c_str(), 0);
            // The boot lines are added only when a later processor follows, so with one processor
            // the script goes straight from CPU1's firmware to the closing lines.
            if (p.cpu == 1 && processorCount > 1)
                factory.AppendScript("ResetCpu1AndBootCpu2\n");
            if (p.cpu == 2 && processorCount > 2)
                factory.AppendScript("ResetCpu1AndLoadCm\n");
        }
        factory.AppendScript("ReportAction(\"Update complete\")\nClosePort\n");
        ASSERT_EQ(factory.WriteUpdateFile(dir.File("export.tmp").c_str()), 1) << factory.GetErrorText().GetString();
        // The same seed is used both ways, with 1 for the export to update.qfu and 0 for turning
        // it back into import.tmp; the size cap applies to both.
        const int seed = CSerialFlashProgrammerScript::kUpdateFileSeed;
        ASSERT_EQ(ScrambleFile(dir.File("export.tmp").c_str(), dir.File("update.qfu").c_str(), seed, 1, CSerialFlashProgrammerScript::kMaxUpdateFileBytes), 1);
        ASSERT_EQ(ScrambleFile(dir.File("update.qfu").c_str(), dir.File("import.tmp").c_str(), seed, 0, CSerialFlashProgrammerScript::kMaxUpdateFileBytes), 1);
        // Unpacks the files into unpack/ and gives runner the script; CheckScript then checks
        // every line before anything is sent.
        ASSERT_EQ(runner.ReadUpdateFile(dir.File("import.tmp").c_str(), dir.File("unpack").c_str()), 1)
            << runner.GetErrorText().GetString();
        CString errors;
        ASSERT_EQ(runner.CheckScript(errors), 1) << errors.GetString();
    }

    int Run()
    {
        // Remembers the loader's reset count, so ResetTarget can wait for a reset that comes after
        // this run started.
        m_resetsBeforeRun = boot.Resets();
        // Set before every run because the script reads the port from this constant at OpenPort;
        // reports start empty so each run's reports stand alone.
        runner.SetConstant("SerialPort", boot.PortName().c_str());
        reports = ReportRecorder();
        return runner.RunScript(0);
    }

    // As after a power cycle: the port is closed and the target is back in its boot loader.
    void ResetTarget()
    {
        programmer.ClosePort();
        // Closing the port is what makes the simulated loader count a reset; the wait ends once
        // the count passes the one taken when Run started.
        ASSERT_TRUE(WaitFor([&] { return boot.Resets() > m_resetsBeforeRun; }));
    }

    void ExpectFlashed(int processorCount)
    {
        for (int i = 0; i < processorCount; ++i) {
            const Processor& p = processors[static_cast<size_t>(i)];
            // Polls with WaitFor rather than comparing once, so bytes the loader is still taking
            // when the run returns are still counted.
            EXPECT_TRUE(WaitFor([&] { return boot.Kernel(p.cpu) == p.kernel; })) << "cpu " << p.cpu;
            EXPECT_TRUE(WaitFor([&] { return boot.FlashOf(p.cpu) == FlashOf(p.blocks); })) << "cpu " << p.cpu;
        }
    }

    TempDir dir;
    SimulatedBootLoader boot;
    std::vector<Processor> processors;
    FastProgrammer programmer;
    ReportRecorder reports;
    CSerialFlashProgrammerScript runner;
    // The loader's reset count at the start of the last Run.
    int m_resetsBeforeRun = 0;
};

}  // namespace

TEST_F(FirmwareUpdateTest, AWholeUpdateOfAllThreeProcessors)
{
    PackAndUnpack(3);
    ASSERT_EQ(Run(), 1) << runner.GetErrorText().GetString();
    ExpectFlashed(3);
    EXPECT_EQ(boot.ProtocolErrors(), 0);

    const std::vector<std::string> statuses = {
        "Loading Kernel for CPU1...",           "CPU1 Kernel load complete.",
        "Loading Firmware for CPU1...",         "CPU1 Firmware load complete.",
        "Booting to CPU2...",                   "Loading Kernel for CPU2...",
        "CPU2 Kernel load complete.",           "Loading Firmware for CPU2...",
        "CPU2 Firmware load complete.",         "Booting to CM...",
        "Loading Kernel for CM...",             "CM Kernel load complete.",
        "Loading Firmware for CM...",           "CM Firmware load complete.",
    };
    // The Booting lines come from the two boot commands that PackAndUnpack adds between
    // processors.
    EXPECT_EQ(reports.Of("Status"), statuses);
    EXPECT_EQ(reports.Of("Begin"),
              (std::vector<std::string>{"Loading CPU1 kernel...", "Loading CPU1 firmware...", "Loading CPU2 kernel...",
                                        "Loading CPU2 firmware...", "Loading CM kernel...",
                                        "Loading CM firmware..."}));
    EXPECT_EQ(reports.Of("Action"), std::vector<std::string>{"Update complete"});
    EXPECT_TRUE(reports.Of("Error").empty());
    EXPECT_GE(runner.GetRunSeconds(), 0.0);
}

TEST_F(FirmwareUpdateTest, AfterEachFaultTheSameUpdateRunsAgain)
{
    PackAndUnpack(1);
    // The bytes the loader takes before the firmware starts: the kernel image plus the single
    // autobaud character. An afterBytes value beyond this strikes during the firmware load, which
    // is why those error texts name the firmware.
    const int kernelBytes = 1 + static_cast<int>(processors[0].kernel.size());  // with the baud-rate 'a'
    struct Case {
        SimulatedBootLoader::Fault fault;
        int afterBytes;
        const char* error;
    };
    using F = SimulatedBootLoader::Fault;
    // afterBytes is the number of bytes the loader takes before the fault strikes. The same Stall
    // at 20 bytes fails the kernel load, and at kernelBytes + 100 it fails the firmware load, each
    // with its own chained text.
    const Case cases[] = {
        {F::NakPacket, 0, "Packet write rejected by kernel. - Failed while loading firmware."},
        {F::WrongEcho, 10, "Data error occurred during kernel load."},
        {F::BadChecksum, kernelBytes + 40, "Checksum failed during firmware load."},
        {F::BadStatus, 0, "Kernel reported error: ERROR Status: PROGRAM_ERROR."},
        {F::CorruptPacket, 0, "Invalid checksum. - Failed to load firmware."},
        {F::Stall, 20, "Serial read timeout error - Failed during kernel load."},
        {F::DropLine, 30, "Serial read error. - Failed during kernel load."},
        {F::Stall, kernelBytes + 100,
         "Serial read timeout error - Failed expecting checksum. - Failed loading firmware."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        boot.ArmFault(c.fault, c.afterBytes);
        // A stall would keep the programmer waiting ten seconds: the clock is moved on instead.
        std::thread clockMover([&] {
            // For any other fault the thread ends at once, so the join below returns at once.
            if (c.fault != F::Stall)
                return;
            // Waits at most ten seconds for the fault to strike before moving the clock on, so the
            // programmer's read timeout then runs out at once.
            WaitFor([&] { return boot.FaultStruck(); }, std::chrono::seconds(10));
            kvtest::SetClockOffset(60000);
        });
        EXPECT_EQ(Run(), 0);
        clockMover.join();
        // Cleared after the join so that the rerun and the next case see the real clock.
        kvtest::SetClockOffset(0);
        EXPECT_TRUE(boot.FaultStruck());
        // The same text must reach all three places: the runner, the programmer, and exactly one
        // Error report.
        EXPECT_EQ(runner.GetErrorText(), c.error);
        EXPECT_EQ(programmer.GetLastErrorText(), c.error);
        EXPECT_EQ(reports.Of("Error"), std::vector<std::string>{c.error});

        // The target is reset before the rerun, so that the same update, run again unchanged,
        // starts from the boot loader and must now flash everything.
        ResetTarget();
        boot.Forget();
        ASSERT_EQ(Run(), 1) << runner.GetErrorText().GetString();
        ExpectFlashed(1);
        // A second reset, so the next case again starts with the port closed and the target in its
        // boot loader.
        ResetTarget();
    }
}
