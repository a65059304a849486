/*
 * These tests cover CSerialFlashProgrammer at two levels. ProgrammerLineTest opens the programmer
 * on one end of a pseudo-terminal and has the test play the far end byte by byte, to check packet
 * framing, acknowledgements, checksums, purging, timeouts and error texts. ProgrammerLoadTest runs
 * whole kernel and firmware loads against SimulatedBootLoader and checks what lands in its flash,
 * the status, progress and error reports, and the resets. Two plain tests check error chaining
 * with no port, and the name and status text tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "FirmwareTestSupport.h"
#include "testing/SimulatedBootLoader.h"
#include "testing/PtyPair.h"
#include "testing/TempDir.h"
#include "testing/WaitFor.h"

using namespace fwtest;
using Bytes = std::vector<unsigned char>;

namespace {

// The longest time a Receive waits for bytes the programmer should already have sent.
constexpr auto kWithin = std::chrono::milliseconds(2000);

// The programmer against a bare line whose far end the test plays.
class ProgrammerLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.ok());
        ASSERT_EQ(programmer.OpenPort(line.slavePath().c_str(), 115200), 1);
        // Once the programmer has opened the slave path, the test keeps only its own end of the
        // line.
        line.ReleaseSlave();
    }

    // Each word goes out low byte first, so 0x1BE4 is sent as E4 1B.
    Bytes Packet(std::vector<uint16_t> words)
    {
        Bytes bytes;
        for (uint16_t w : words) {
            bytes.push_back(static_cast<unsigned char>(w & 0xFF));
            bytes.push_back(static_cast<unsigned char>(w >> 8));
        }
        return bytes;
    }

    PtyPair line;
    FastProgrammer programmer;
};

}  // namespace

TEST_F(ProgrammerLineTest, SendCommandWritesThePacketAndReadsTheAnswer)
{
    struct Case {
        unsigned char answer;
        int result;
        const char* error;
    };
    // 0x2D counts as acceptance, 0xA5 as rejection, and any other byte as a failed read.
    const Case cases[] = {
        {0x2D, 1, ""},
        {0xA5, 0, "Packet write rejected by kernel."},
        {'x', 0, "Error reading packet."},
    };
    for (const Case& c : cases) {
        line.Send({c.answer});
        EXPECT_EQ(programmer.SendCommand(CSerialFlashProgrammer::cmdBootCpu2, 0, nullptr), c.result);
        if (!c.result) {
            EXPECT_EQ(programmer.GetLastErrorText(), c.error);
        }
        // The packet is the same whatever the answer: header E4 1B, a length of 0, command 07 00,
        // checksum 07 00 and footer 1B E4.
        EXPECT_EQ(line.Receive(10, kWithin), (Bytes{0xE4, 0x1B, 0x00, 0x00, 0x07, 0x00, 0x07, 0x00, 0x1B, 0xE4}));
    }

    const BYTE data[] = {1, 2, 3, 4};
    line.Send({0x2D});
    EXPECT_EQ(programmer.SendCommand(0x0100, 4, data), 1);
    // The length is the count of data bytes (4). The checksum adds the command and data bytes but
    // not the length: 0 + 1 + 1 + 2 + 3 + 4 = 11.
    EXPECT_EQ(line.Receive(14, kWithin), (Bytes{0xE4, 0x1B, 4, 0, 0x00, 0x01, 1, 2, 3, 4, 11, 0, 0x1B, 0xE4}));
}

TEST_F(ProgrammerLineTest, SendCommandRefusesAnOversizedPacketBeforeWriting)
{
    std::vector<BYTE> data(CSerialFlashProgrammer::kMaxPacketSize, 0);
    // Data of exactly kMaxPacketSize is already refused, and nothing reaches the line.
    EXPECT_EQ(programmer.SendCommand(0x0100, CSerialFlashProgrammer::kMaxPacketSize, data.data()), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), "Packet length exceeds nMaxPacketSize.");
    EXPECT_TRUE(line.Receive(1, std::chrono::milliseconds(50)).empty());
}

TEST_F(ProgrammerLineTest, ReadPacketChecksEveryField)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> words;
        int result;
        const char* error;
    };
    // In the good packet the checksum 0x13 is the sum of the command bytes 00 01 and the data
    // bytes 00 10 02 00, that is 1 + 16 + 2 = 19. A length of 20 equals the limit passed to
    // ReadPacket and is refused.
    const Case cases[] = {
        {"good", {0x1BE4, 4, 0x0100, 0x1000, 0x0002, 0x0013, 0xE41B}, 1, ""},
        {"header", {0x1BE5, 4, 0x0100, 0x1000, 0x0002, 0x0013, 0xE41B}, 0, "Invalid packet header."},
        {"length at the maximum", {0x1BE4, 20, 0x0100}, 0, "Data length exceeds nMaxDataSize."},
        {"checksum", {0x1BE4, 4, 0x0100, 0x1000, 0x0002, 0x0014, 0xE41B}, 0, "Invalid checksum."},
        {"footer", {0x1BE4, 4, 0x0100, 0x1000, 0x0002, 0x0013, 0xE41C}, 0, "Invalid packet footer."},
    };
    programmer.SetCpu(CSerialFlashProgrammer::cpuCm);  // no acknowledgement per byte
    for (const Case& c : cases) {
        line.Send(Packet(c.words));
        WORD command = 0;
        WORD data[10] = {};
        EXPECT_EQ(programmer.ReadPacket(&command, data, 20), c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(command, 0x0100);
            EXPECT_EQ(data[0], 0x1000);
            EXPECT_EQ(data[1], 0x0002);
        } else {
            EXPECT_EQ(programmer.GetLastErrorText(), c.error) << c.name;
        }
        // After each packet one answer goes back: 0x2D when it was read, 0xA5 when it failed.
        EXPECT_EQ(line.Receive(1, kWithin), Bytes{static_cast<unsigned char>(c.result ? 0x2D : 0xA5)}) << c.name;
    }
}

TEST_F(ProgrammerLineTest, ReadPacketAcknowledgesEachByteExceptForTheCm)
{
    const Bytes packet = Packet({0x1BE4, 2, 0x0200, 0x1000, 0x0012, 0xE41B});
    for (int cpu : {1, 2, 3}) {
        programmer.SetCpu(cpu);
        line.Send(packet);
        WORD command = 0;
        WORD data[10] = {};
        ASSERT_EQ(programmer.ReadPacket(&command, data, 20), 1) << programmer.GetLastErrorText().GetString();
        // CPU1 and CPU2 echo an acknowledgement for each of the 12 bytes of the six words, plus
        // one for the packet, making 13; CM gets only the one for the packet.
        const size_t expected = cpu == 3 ? 1 : 6 * 2 + 1;
        // Asks for one byte more than expected within 300 ms, so a surplus acknowledgement would
        // show up.
        const Bytes answers = line.Receive(expected + 1, std::chrono::milliseconds(300));
        EXPECT_EQ(answers, Bytes(expected, 0x2D)) << "cpu " << cpu;
    }
}

TEST_F(ProgrammerLineTest, AFailedPacketReadPurgesStaleInput)
{
    programmer.SetCpu(CSerialFlashProgrammer::cpuCm);
    // A bad header followed by the rest of a broken answer.
    line.Send({0x00, 0x00, 0xE4, 0x1B, 0x33, 0x44});
    WORD command = 0;
    WORD data[10] = {};
    EXPECT_EQ(programmer.ReadPacket(&command, data, 20), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), "Invalid packet header.");
    // Takes the rejection byte off the line before the next packet.
    line.Receive(1, kWithin);

    line.Send(Packet({0x1BE4, 0, 0x0040, 0x0040, 0xE41B}));
    EXPECT_EQ(programmer.ReadPacket(&command, data, 20), 1) << programmer.GetLastErrorText().GetString();
    EXPECT_EQ(command, 0x0040);
}

TEST_F(ProgrammerLineTest, ReadTimeOutsCountWholeSeconds)
{
    line.Send({'x'});
    BYTE value = 0;
    // Below one second it gives up at once and leaves the byte where it is.
    EXPECT_EQ(programmer.ReadByte(&value, 999, 0), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), "Serial read timeout error");
    EXPECT_EQ(programmer.ReadByte(&value, 1000, 0), 1);
    EXPECT_EQ(value, 'x');
}

TEST_F(ProgrammerLineTest, AutoBaudLockWantsTheEcho)
{
    // The answer is queued first; the programmer writes 'a' and then reads back exactly 'a'.
    line.Send({'a'});
    EXPECT_EQ(programmer.AutoBaudLock(), 1);
    EXPECT_EQ(line.Receive(1, kWithin), Bytes{'a'});

    line.Send({'b'});
    EXPECT_EQ(programmer.AutoBaudLock(), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), "Invalid autobaudlock character received.");
}

TEST(ProgrammerTest, FailuresChainFromTheLowestLevelUp)
{
    FastProgrammer programmer;  // no port open
    EXPECT_EQ(programmer.SendCommand(0x0007, 0, nullptr), 0);
    // With no port, each level adds its own text after the lower one, joined by " - ".
    EXPECT_EQ(programmer.GetLastErrorText(), "Serial write error. - Failed on writing data. - Failed sending packet.");
    // Here a failed read gives -1.
    EXPECT_EQ(programmer.ReadAckNak(), -1);
    EXPECT_EQ(programmer.GetLastErrorText(), "Serial read error. - Failed on ACK.");
    EXPECT_EQ(programmer.AutoBaudLock(), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), "Serial write error. - Failed writing autobaudlock character.");
    EXPECT_EQ(programmer.OpenPort("/dev/no-such-port", 38400), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), "Could not open serial port.");
}

TEST(ProgrammerTest, NamesAndStatusTexts)
{
    EXPECT_EQ(CSerialFlashProgrammer::GetCpuName(1), "CPU1");
    EXPECT_EQ(CSerialFlashProgrammer::GetCpuName(2), "CPU2");
    EXPECT_EQ(CSerialFlashProgrammer::GetCpuName(3), "CM");
    EXPECT_EQ(CSerialFlashProgrammer::GetCpuName(-1), "Invalid CPU code");
    EXPECT_EQ(CSerialFlashProgrammer::GetKernelStatusText(0x4000), "ERROR Status: PROGRAM_ERROR");
    EXPECT_EQ(CSerialFlashProgrammer::GetKernelStatusText(0xE000), "Flash API Error: Failure");
    // A code not in the table, such as 0x1000, gives "Error not recognized".
    EXPECT_EQ(CSerialFlashProgrammer::GetKernelStatusText(0x1000), "Error not recognized");
}

namespace {

// The programmer against the simulated boot loader.
class ProgrammerLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with the programmer on the simulated loader's port, with its reports
        // recorded.
        ASSERT_EQ(programmer.OpenPort(boot.PortName().c_str(), 115200), 1);
        programmer.SetReportCallback(&reports);
    }

    std::string WriteImage(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        dir.Write(name, ImageText(bytes));
        return dir.File(name);
    }

    // The cpu must be set before LoadKernel. kernel keeps the image for comparing with what the
    // loader took, and kernel.txt is rewritten on every call.
    bool LoadKernel(int cpu)
    {
        programmer.SetCpu(cpu);
        kernel = BootImage(cpu, {{0x8000, Words(40, 0x1111)}});
        return programmer.LoadKernel(WriteImage("kernel.txt", kernel).c_str(), 0) == 1;
    }

    TempDir dir;
    SimulatedBootLoader boot;
    FastProgrammer programmer;
    ReportRecorder reports;
    std::vector<uint8_t> kernel;
};

}  // namespace

TEST_F(ProgrammerLoadTest, KernelAndFirmwareLandByteForByte)
{
    ASSERT_TRUE(LoadKernel(1)) << programmer.GetLastErrorText().GetString();
    EXPECT_TRUE(WaitFor([&] { return boot.Kernel(1) == kernel; }));

    // Long blocks take a checksum every 128 words as well as at their end.
    const std::vector<Block> blocks = {{0x080000, Words(300, 0x0102)}, {0x0A0000, Words(5, 0x7F00)}};
    const std::string firmware = WriteImage("firmware.txt", BootImage(1, blocks));
    ASSERT_EQ(programmer.LoadFirmware(firmware.c_str(), 0), 1) << programmer.GetLastErrorText().GetString();
    EXPECT_TRUE(WaitFor([&] { return boot.FlashOf(1) == FlashOf(blocks); }));

    EXPECT_EQ(reports.Of("Status"),
              (std::vector<std::string>{"Loading Kernel for CPU1...", "CPU1 Kernel load complete.",
                                        "Loading Firmware for CPU1...", "CPU1 Firmware load complete."}));
    EXPECT_EQ(reports.Of("Begin"), (std::vector<std::string>{"Loading CPU1 kernel...", "Loading CPU1 firmware..."}));
    // The progress total is the firmware file's size in bytes, and the last position reached must
    // equal it.
    EXPECT_EQ(reports.totals.back(), static_cast<int>(dir.Read("firmware.txt").size()));
    EXPECT_EQ(reports.lastPosition, reports.totals.back());
    EXPECT_TRUE(reports.Of("Error").empty());
    EXPECT_EQ(boot.ProtocolErrors(), 0);
}

TEST_F(ProgrammerLoadTest, TheCmIsBootedAndLoadedWithItsOwnByteOrder)
{
    ASSERT_TRUE(LoadKernel(1));
    ASSERT_EQ(programmer.BootCm(), 1) << programmer.GetLastErrorText().GetString();
    ASSERT_TRUE(LoadKernel(3)) << programmer.GetLastErrorText().GetString();
    EXPECT_TRUE(WaitFor([&] { return boot.Kernel(3) == kernel; }));
    const std::vector<Block> blocks = {{0x200000, Words(130, 0x3300)}};
    ASSERT_EQ(programmer.LoadFirmware(WriteImage("cm.txt", BootImage(3, blocks)).c_str(), 0), 1)
        << programmer.GetLastErrorText().GetString();
    EXPECT_TRUE(WaitFor([&] { return boot.FlashOf(3) == FlashOf(blocks); }));
    // CM's firmware lands only in CM's flash; CPU1's stays empty.
    EXPECT_TRUE(boot.FlashOf(1).empty());
    EXPECT_EQ(boot.ProtocolErrors(), 0);
}

TEST_F(ProgrammerLoadTest, FirmwareWithoutLoadCommandAndAnEmptyImage)
{
    ASSERT_TRUE(LoadKernel(1));
    // An image with no blocks still loads and returns 1.
    EXPECT_EQ(programmer.LoadFirmware(WriteImage("empty.txt", BootImage(1, {})).c_str(), 0), 1)
        << programmer.GetLastErrorText().GetString();
    const std::vector<Block> blocks = {{0x090000, Words(3, 0x0A0B)}};
    EXPECT_EQ(programmer.LoadFirmware(WriteImage("raw.txt", BootImage(1, blocks)).c_str(),
                                      CSerialFlashProgrammer::flagNoLoadCommand),
              1)
        << programmer.GetLastErrorText().GetString();
    // No status packet follows: the target has it once it took the last bytes.
    EXPECT_TRUE(WaitFor([&] { return boot.FlashOf(1) == FlashOf(blocks); }));
}

TEST_F(ProgrammerLoadTest, BadFilesAndSettingsAreReported)
{
    ASSERT_TRUE(LoadKernel(1));
    const std::string missing = dir.File("missing.txt");
    struct Case {
        int cpu;
        std::string path;
        std::string error;
    };
    std::vector<uint8_t> truncated = BootImage(1, {{0x1000, Words(10, 1)}});
    // Cutting the last 8 bytes makes the image incomplete, which gives the not-valid error.
    truncated.resize(truncated.size() - 8);
    const std::string pipe = dir.File("pipe.txt");
    // mkfifo makes a pipe at a file's name, so the open check has something that is not a regular
    // file.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const Case cases[] = {
        {1, missing, "Could not open file: \"" + missing + "\" cannot be opened (No such file or directory)."},
        {1, pipe, "Could not open file: \"" + pipe + "\" is not a file but a device, pipe or socket: it cannot be a firmware file."},
        {5, WriteImage("fw.txt", BootImage(1, {})), "Invalid CPU selected for firmware load."},
        {1, WriteImage("short.txt", truncated), "Not a valid firmware file."},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so the Error list holds just this case's report.
        reports.events.clear();
        programmer.SetCpu(c.cpu);
        EXPECT_EQ(programmer.LoadFirmware(c.path.c_str(), 0), 0);
        EXPECT_EQ(programmer.GetLastErrorText(), c.error.c_str());
        EXPECT_EQ(reports.Of("Error"), std::vector<std::string>{c.error});
        // A missing file, a pipe or a bad cpu is refused before anything reaches the target, so
        // the loader counts no reset.
        if (c.cpu == 5 || c.path == missing || c.path == pipe) {
            EXPECT_EQ(boot.Resets(), 0);  // the kernel was not disturbed
        }
    }

    // With a kernel file missing, the text differs from the firmware one and quotes the path.
    EXPECT_EQ(programmer.LoadKernel(missing.c_str(), CSerialFlashProgrammer::flagNoAutoBaud), 0);
    EXPECT_EQ(programmer.GetLastErrorText(), ("Kernel file \"" + missing + "\" not found.").c_str());
}

TEST_F(ProgrammerLoadTest, ACancelledStreamEndsQuietly)
{
    class CancellingRecorder : public ReportRecorder {
    public:
        explicit CancellingRecorder(CSerialFlashProgrammer& p) : programmer(p) {}
        // Cancels while the load is starting its progress, just after the first status is
        // reported.
        void BeginProgress(int total, CString text) override
        {
            ReportRecorder::BeginProgress(total, text);
            programmer.Cancel();
        }
        CSerialFlashProgrammer& programmer;
    } cancelling(programmer);
    programmer.SetReportCallback(&cancelling);
    programmer.SetCpu(1);
    EXPECT_EQ(programmer.LoadKernel(WriteImage("k.txt", BootImage(1, {{0, Words(4, 1)}})).c_str(), 0), 0);
    // A cancelled load returns 0 without an Error report, and only its first status appears.
    EXPECT_TRUE(cancelling.Of("Error").empty());
    EXPECT_EQ(cancelling.Of("Status"), std::vector<std::string>{"Loading Kernel for CPU1..."});
}

TEST_F(ProgrammerLoadTest, ASecondaryKernelIsAnnouncedAsSuch)
{
    ASSERT_TRUE(LoadKernel(1));
    ASSERT_EQ(programmer.BootCpu2(), 1) << programmer.GetLastErrorText().GetString();
    programmer.SetCpu(2);
    const std::vector<uint8_t> secondary = BootImage(2, {{0x8000, Words(6, 0x2222)}});
    ASSERT_EQ(programmer.LoadKernel(WriteImage("k2.txt", secondary).c_str(), CSerialFlashProgrammer::flagSecondaryKernel),
              1);
    EXPECT_TRUE(WaitFor([&] { return boot.Kernel(2) == secondary; }));
    // The first two statuses come from the CPU1 kernel load, and the third from BootCpu2.
    const std::vector<std::string> statuses = reports.Of("Status");
    EXPECT_EQ(statuses[2], "Booting to CPU2...");
    // flagSecondaryKernel puts "secondary" into the status text.
    EXPECT_EQ(statuses[3], "Loading secondary Kernel for CPU2...");
}
