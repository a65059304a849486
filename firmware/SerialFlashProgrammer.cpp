/*
 * Drives a device's serial boot protocol and the binding to the flash-update library on behalf of
 * a programmer. Bytes pass through WriteByte and ReadByte, which can also add to running 16-bit
 * transmit and receive checksums. Words are sent low byte first, and commands travel as framed
 * packets that are answered with ACK or NAK. LoadKernel sends a hex text file one byte at a time
 * and expects each byte echoed back, while LoadFirmware streams a hex firmware file with checksum
 * exchanges along the way. Failures set or extend m_lastError, and status, progress and errors
 * reach the report callback when one is set.
 */
#include "SerialFlashProgrammer.h"

#include <cctype>
#include <cstdint>

#include "FlashUpdateLibrary.h"
#include "foundation/FileHelpers.h"
#include "foundation/HPTimer.h"
#include "platform/core/Clock.h"
#include "platform/core/RegularFile.h"

namespace {

// Used as both the input queue size and the output queue size when the port is opened.
constexpr int kQueueSize = 2048;
constexpr int kAckTimeoutMs = 10000;
constexpr int kEchoTimeoutMs = 10000;
// ReadByte reduces each of these time-outs to whole seconds: 3000 ms becomes 3 s.
constexpr int kAutoBaudTimeoutMs = 3000;
constexpr DWORD kWriteTimeoutMs = 10000;
// How long one wait for input lasts before the time-out is looked at again.
constexpr DWORD kReadSliceMs = 20;
constexpr double kProgressIntervalSeconds = 0.5;
// The number of hex values StreamFirmware sends before the first checksum exchange.
constexpr int kFirmwareHeaderBytes = 22;
// Within one block, the checksum is compared before word 128, before word 256, and so on.
constexpr int kWordsPerChecksum = 128;
// ReadPacket refuses a length of 20 or more and reads length/2 words, so at most 9 words arrive,
// for a length of 19.
constexpr int kStatusPacketMaxData = 20;

struct CpuName {
    int code;
    const char* name;
};
// CPU codes mapped to names for messages; an unknown code gives "Invalid CPU code".
constexpr CpuName kCpuNames[] = {{1, "CPU1"}, {2, "CPU2"}, {3, "CM"}};

struct KernelStatusText {
    WORD status;
    const char* text;
};
// Looked up by exact status value; any other value gives "Error not recognized".
constexpr KernelStatusText kKernelStatusTexts[] = {
    {0x2000, "ERROR Status: BLANK_ERROR"},
    {0x3000, "ERROR Status: VERIFY_ERROR"},
    {0x4000, "ERROR Status: PROGRAM_ERROR"},
    {0x5000, "ERROR Status: COMMAND_ERROR"},
    {0x7000, "Flash API Error: Incorrect Data Buffer Length"},
    {0x8000, "Flash API Error: Incorrect ECC Buffer Length"},
    {0x9000, "Flash API Error: Data ECC Buffer Length Mismatch"},
    {0xA000, "Flash API Error: Flash Registers not Writable"},
    {0xB000, "Flash API Error: Feature not Available"},
    {0xC000, "Flash API Error: Invalid Address"},
    {0xD000, "Flash API Error: Invalid CPUID"},
    {0xE000, "Flash API Error: Failure"},
};

// Consumes the first three characters of a hex text file before its values are parsed; returns
// false if the file ends sooner.
bool SkipLeadingCharacters(FILE* file)
{
    for (int i = 0; i < 3; ++i)
        if (std::fgetc(file) == EOF)
            return false;
    return true;
}

}  // namespace

CSerialFlashProgrammer::CSerialFlashProgrammer() = default;

CSerialFlashProgrammer::~CSerialFlashProgrammer()
{
    // The library binding is owned here; Library creates it on first use.
    delete m_library;
}

void CSerialFlashProgrammer::SetPort(const CString& portName, int baudRate)
{
    m_portName = portName;
    m_baudRate = baudRate;
}

int CSerialFlashProgrammer::OpenNamedPort(const CString& portName, int baudRate)
{
    // An empty name keeps the port name set earlier by SetPort.
    if (!portName.IsEmpty())
        m_portName = portName;
    return OpenPort(m_portName, baudRate);
}

int CSerialFlashProgrammer::OpenPort(const CString& portName, int baudRate)
{
    // A run that stopped part-way leaves the port open; running again must work.
    if (m_serial.IsOpen())
        m_serial.Close();
    // If any step fails, the port is closed so no half-configured handle stays open.
    if (m_serial.Open(portName, kQueueSize, kQueueSize, false) != ERROR_SUCCESS ||
        m_serial.Configure(static_cast<DWORD>(baudRate), 8, NOPARITY, ONESTOPBIT) != ERROR_SUCCESS ||
        m_serial.SetReadTimeouts(CSerial::EReadTimeoutBlocking) != ERROR_SUCCESS) {
        m_serial.Close();
        SetError("Could not open serial port.");
        return 0;
    }
    return 1;
}

int CSerialFlashProgrammer::ClosePort()
{
    return m_serial.Close() == ERROR_SUCCESS ? 1 : 0;
}

int CSerialFlashProgrammer::ReadByte(BYTE* value, int timeoutMs, int checksum)
{
    // Whole seconds only: anything below one second gives up at once.
    const int timeoutSeconds = timeoutMs / 1000;
    CHPTimer timer;
    timer.Restart();
    // A negative time-out never ends the loop, so the read waits until a byte arrives or an error
    // occurs.
    while (timeoutSeconds < 0 || timer.GetElapsedSeconds() < timeoutSeconds) {
        BYTE received = 0;
        DWORD count = 0;
        // Waits a short slice for input rather than spinning; the time-out is
        // still measured by the stopwatch.
        const LONG error = m_serial.Read(&received, 1, &count, nullptr, kReadSliceMs);
        // ERROR_TIMEOUT means only that the slice passed without a byte, so the loop tries again
        // until the stopwatch runs out.
        if (error != ERROR_SUCCESS && error != ERROR_TIMEOUT) {
            SetError("Serial read error.");
            return 0;
        }
        if (count == 0)
            continue;
        // With checksum set, the byte is added to m_receiveChecksum, which wraps at 16 bits.
        if (checksum)
            m_receiveChecksum = static_cast<WORD>(m_receiveChecksum + received);
        if (value)
            *value = received;
        return 1;
    }
    SetError("Serial read timeout error");
    return 0;
}

int CSerialFlashProgrammer::ReadWord(WORD* value, int timeoutMs, int checksum, int acknowledge)
{
    // The bytes arrive low byte first: 0x34 then 0x12 give 0x1234. With acknowledge set, an ACK
    // follows each byte, and a failed ACK adds to the error text without failing the read.
    BYTE low = 0;
    BYTE high = 0;
    if (!ReadByte(&low, timeoutMs, checksum))
        return 0;
    if (acknowledge && !WriteByte(kAck, 0))
        AppendError(" - Failed on ACK.");
    if (!ReadByte(&high, timeoutMs, checksum))
        return 0;
    if (acknowledge)
        SendAck();
    if (value)
        *value = static_cast<WORD>(high * 256 + low);
    return 1;
}

int CSerialFlashProgrammer::ReadData(BYTE* /*data*/, int /*count*/, int /*checksum*/)
{
    return 1;
}

int CSerialFlashProgrammer::WriteByte(BYTE value, int checksum)
{
    DWORD written = 0;
    // A short write counts as a failure, so only bytes actually written enter m_transmitChecksum.
    if (m_serial.Write(&value, 1, &written, nullptr, kWriteTimeoutMs) != ERROR_SUCCESS || written != 1) {
        SetError("Serial write error.");
        return 0;
    }
    if (checksum)
        m_transmitChecksum = static_cast<WORD>(m_transmitChecksum + value);
    return 1;
}

int CSerialFlashProgrammer::WriteWord(WORD value, int checksum)
{
    // Low byte first, matching ReadWord; the high byte is not sent if sending the low byte fails.
    return WriteByte(static_cast<BYTE>(value & 0xFF), checksum) && WriteByte(static_cast<BYTE>(value >> 8), checksum);
}

int CSerialFlashProgrammer::WriteData(const BYTE* data, int count, int checksum)
{
    // Stops at the first byte that fails to send.
    for (int i = 0; i < count; ++i) {
        if (!WriteByte(data[i], checksum)) {
            AppendError(" - Failed on writing data.");
            return 0;
        }
    }
    return 1;
}

int CSerialFlashProgrammer::PurgeInput()
{
    // Stale bytes after a failure would otherwise be taken for the next answer.
    if (m_serial.IsOpen())
        m_serial.Purge(PURGE_RXABORT | PURGE_RXCLEAR);
    return 1;
}

void CSerialFlashProgrammer::Pause(DWORD milliseconds)
{
    Sleep(milliseconds);
}

CString CSerialFlashProgrammer::GetCpuName(int cpuCode)
{
    for (const CpuName& entry : kCpuNames)
        if (entry.code == cpuCode)
            return entry.name;
    return "Invalid CPU code";
}

CString CSerialFlashProgrammer::GetKernelStatusText(WORD status)
{
    for (const KernelStatusText& entry : kKernelStatusTexts)
        if (entry.status == status)
            return entry.text;
    return "Error not recognized";
}

int CSerialFlashProgrammer::SendAck()
{
    // The ACK is sent outside the transmit checksum.
    if (!WriteByte(kAck, 0)) {
        AppendError(" - Failed on ACK.");
        return 0;
    }
    return 1;
}

// Returns 1 for ACK, 0 for NAK and -1 for a failed read or any other byte, which lets SendCommand
// tell a rejection apart from a broken link.
int CSerialFlashProgrammer::ReadAckNak()
{
    BYTE answer = 0;
    if (!ReadByte(&answer, kAckTimeoutMs, 0)) {
        AppendError(" - Failed on ACK.");
        return -1;
    }
    if (answer == kAck)
        return 1;
    if (answer == kNak)
        return 0;
    SetError("Unexpected non-ACK/NAK character received.");
    return -1;
}

int CSerialFlashProgrammer::AutoBaudLock()
{
    // Sends 'a' and expects the same byte back within three seconds; both bytes enter the running
    // checksums.
    if (!WriteByte('a', 1)) {
        AppendError(" - Failed writing autobaudlock character.");
        return 0;
    }
    BYTE echo = 0;
    if (!ReadByte(&echo, kAutoBaudTimeoutMs, 1)) {
        AppendError(" - Failed reading autobaudlock character.");
        return 0;
    }
    if (echo != 'a') {
        SetError("Invalid autobaudlock character received.");
        return 0;
    }
    return 1;
}

int CSerialFlashProgrammer::SendCommand(WORD command, int dataLength, const BYTE* data)
{
    // Data lengths from 0 up to kMaxPacketSize - 1 are accepted.
    if (dataLength < 0 || dataLength >= kMaxPacketSize) {
        SetError("Packet length exceeds nMaxPacketSize.");
        return 0;
    }
    BYTE packet[kPacketBufferSize];
    int size = 0;
    auto put = [&](BYTE b) { packet[size++] = b; };
    // The packet is laid out as header, data length, command, data, checksum and footer, each word
    // low byte first. The checksum covers only the command and data bytes: command 0x0102 with
    // data {0x05} gives 0x02 + 0x01 + 0x05 = 0x0008, sent as 0x08 then 0x00.
    put(kPacketHeader & 0xFF);
    put(kPacketHeader >> 8);
    put(static_cast<BYTE>(dataLength & 0xFF));
    put(static_cast<BYTE>(dataLength >> 8));
    put(static_cast<BYTE>(command & 0xFF));
    put(static_cast<BYTE>(command >> 8));
    WORD sum = static_cast<WORD>((command & 0xFF) + (command >> 8));
    for (int i = 0; i < dataLength; ++i) {
        put(data[i]);
        sum = static_cast<WORD>(sum + data[i]);
    }
    put(static_cast<BYTE>(sum & 0xFF));
    put(static_cast<BYTE>(sum >> 8));
    put(kPacketFooter & 0xFF);
    put(kPacketFooter >> 8);

    // The packet bytes are sent without touching m_transmitChecksum, because the packet carries
    // its own checksum.
    if (!WriteData(packet, size, 0)) {
        AppendError(" - Failed sending packet.");
        return 0;
    }
    const int answer = ReadAckNak();
    if (answer == 1)
        return 1;
    SetError(answer == 0 ? "Packet write rejected by kernel." : "Error reading packet.");
    return 0;
}

int CSerialFlashProgrammer::ReadPacket(WORD* command, WORD* data, int maxDataLength)
{
    // Answers from the CM CPU are read without a per-byte ACK; answers from the other CPUs get
    // one.
    const int acknowledge = m_cpuCode != cpuCm;
    // Every failure sends NAK and purges input, so leftover packet bytes do not start the next
    // read. append keeps the text of the underlying read error in front.
    auto fail = [&](const char* text, bool append) {
        if (append)
            AppendError(text);
        else
            SetError(text);
        if (!WriteByte(kNak, 0))
            AppendError(" - Failed on NAK.");
        PurgeInput();
        return 0;
    };

    WORD header = 0;
    if (!ReadWord(&header, kAckTimeoutMs, 0, acknowledge))
        return fail(" - Failed reading packet header.", true);
    if (header != kPacketHeader)
        return fail("Invalid packet header.", false);
    WORD length = 0;
    if (!ReadWord(&length, kAckTimeoutMs, 0, acknowledge))
        return fail(" - Failed reading packet data length.", true);
    // length is counted in bytes, and data must hold length/2 words.
    if (length >= maxDataLength)
        return fail("Data length exceeds nMaxDataSize.", false);
    // The receive checksum restarts here so that it covers only the command and data words,
    // matching what SendCommand sums.
    m_receiveChecksum = 0;
    WORD received = 0;
    if (!ReadWord(&received, kAckTimeoutMs, 1, acknowledge))
        return fail(" - Failed reading packet command.", true);
    for (int i = 0; i < length / 2; ++i)
        if (!ReadWord(&data[i], kAckTimeoutMs, 1, acknowledge))
            return fail(" - Failed reading packet data.", true);
    WORD checksum = 0;
    if (!ReadWord(&checksum, kAckTimeoutMs, 0, acknowledge))
        return fail(" - Failed expecting checksum. - Failed reading packet.", true);
    if (checksum != m_receiveChecksum)
        return fail("Invalid checksum.", false);
    WORD footer = 0;
    if (!ReadWord(&footer, kAckTimeoutMs, 0, acknowledge))
        return fail(" - Failed reading packet footer.", true);
    if (footer != kPacketFooter)
        return fail("Invalid packet footer.", false);
    // The packet is ACKed only after the footer has checked out.
    SendAck();
    if (command)
        *command = received;
    return 1;
}

bool CSerialFlashProgrammer::ReadHexValue(FILE* file, unsigned int* value)
{
    // Skips whitespace, then reads hex digits up to the first non-digit, which is put back for the
    // next call: "1F 0A" yields 0x1F and leaves the space in the stream. Returns false when no
    // digit is found, including at end of file.
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c))
        c = std::fgetc(file);
    unsigned int result = 0;
    int digits = 0;
    for (; c != EOF && std::isxdigit(c); c = std::fgetc(file), ++digits) {
        const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        result = (result << 4) | static_cast<unsigned int>(digit);
    }
    if (c != EOF)
        std::ungetc(c, file);
    if (digits == 0)
        return false;
    *value = result;
    return true;
}

bool CSerialFlashProgrammer::ReportProgressIfDue(CHPTimer& timer, FILE* file)
{
    // Reports the file position as progress at most every half second, and returns whether it
    // reported.
    if (timer.GetElapsedSeconds() < kProgressIntervalSeconds)
        return false;
    ReportProgress(static_cast<int>(std::ftell(file)), CString());
    timer.Restart();
    return true;
}

int CSerialFlashProgrammer::StreamKernel(FILE* file, int fileSize)
{
    // Each hex value's low byte is sent and must come back unchanged within the echo time-out.
    // Both bytes enter the running checksums.
    if (!SkipLeadingCharacters(file)) {
        SetError("File read error while loading kernel.");
        return 0;
    }
    BeginProgress(fileSize, "Loading " + GetCpuName(m_cpuCode) + " kernel...");
    CHPTimer timer;
    timer.Restart();
    for (;;) {
        // A cancel returns 0 without setting an error, and LoadKernel then skips ReportError.
        if (m_cancel)
            return 0;
        ReportProgressIfDue(timer, file);
        unsigned int value = 0;
        // The first spot that is not a hex value ends the kernel.
        if (!ReadHexValue(file, &value))
            break;
        const BYTE sent = static_cast<BYTE>(value & 0xFF);
        BYTE echo = 0;
        if (!WriteByte(sent, 1) || !ReadByte(&echo, kEchoTimeoutMs, 1)) {
            AppendError(" - Failed during kernel load.");
            return 0;
        }
        if (echo != sent) {
            SetError("Data error occurred during kernel load.");
            return 0;
        }
    }
    // After the last byte, progress is set to full, and the pause and purge drop any bytes that
    // arrived after the last echo.
    ReportProgress(fileSize, CString());
    Pause(3000);
    PurgeInput();
    return 1;
}

int CSerialFlashProgrammer::LoadKernel(const CString& path, int flags)
{
    m_lastError.Empty();
    // flagSecondaryKernel changes only the status text, and flagNoAutoBaud skips the autobaud
    // lock.
    ReportStatus(CString((flags & flagSecondaryKernel) ? "Loading secondary Kernel for " : "Loading Kernel for ") +
                 GetCpuName(m_cpuCode) + "...");
    if (!(flags & flagNoAutoBaud) && !AutoBaudLock()) {
        ReportError();
        return 0;
    }
    if (!FileExists(path)) {
        m_lastError.Format("Kernel file \"%s\" not found.", path.GetString());
        ReportError();
        return 0;
    }
    // Streamed, so unbounded; a pipe or a device at the name is refused, never waited on.
    CRegularFile::Refusal why;
    FILE* file = CRegularFile::OpenStream(path, SIZE_MAX, why);
    if (!file) {
        SetError("Cannot open kernel file: " + CRegularFile::Describe(path, why, "a kernel file"));
        ReportError();
        return 0;
    }
    // Cleared before streaming, so a cancel left over from an earlier run does not stop this load.
    m_cancel = 0;
    const int result = StreamKernel(file, GetStreamSize(file));
    PurgeInput();
    std::fclose(file);
    if (result) {
        ReportStatus(GetCpuName(m_cpuCode) + " Kernel load complete.");
        return 1;
    }
    if (!m_cancel)
        ReportError();
    return 0;
}

// Sends the low byte of one hex value into the transmit checksum and hands that byte back so the
// caller can decode block lengths.
int CSerialFlashProgrammer::SendFirmwareValue(FILE* file, BYTE* sent)
{
    unsigned int value = 0;
    if (!ReadHexValue(file, &value)) {
        SetError("Not a valid firmware file.");
        return 0;
    }
    *sent = static_cast<BYTE>(value & 0xFF);
    if (!WriteByte(*sent, 1)) {
        AppendError(" - Failed while loading firmware.");
        return 0;
    }
    return 1;
}

int CSerialFlashProgrammer::CheckStreamChecksum()
{
    WORD checksum = 0;
    // The device sends its running checksum as an acknowledged word, and it must equal
    // m_transmitChecksum. That sum is not reset here, so it keeps counting across exchanges.
    if (!ReadWord(&checksum, kAckTimeoutMs, 0, 1)) {
        AppendError(" - Failed expecting checksum. - Failed loading firmware.");
        return 0;
    }
    if (checksum != m_transmitChecksum) {
        SetError("Checksum failed during firmware load.");
        return 0;
    }
    return 1;
}

int CSerialFlashProgrammer::StreamFirmware(FILE* file, int fileSize)
{
    // Both checksums start at zero for the whole stream.
    m_receiveChecksum = 0;
    m_transmitChecksum = 0;
    if (!SkipLeadingCharacters(file)) {
        SetError("Not a valid firmware file.");
        return 0;
    }
    BeginProgress(fileSize, "Loading " + GetCpuName(m_cpuCode) + " firmware...");
    for (int i = 0; i < kFirmwareHeaderBytes; ++i) {
        unsigned int value = 0;
        if (!ReadHexValue(file, &value)) {
            SetError("Not a valid firmware file.");
            return 0;
        }
        if (!WriteByte(static_cast<BYTE>(value & 0xFF), 1)) {
            AppendError(" - Failed on loading firmware.");
            return 0;
        }
    }
    if (!CheckStreamChecksum())
        return 0;

    CHPTimer timer;
    timer.Restart();
    for (;;) {
        if (m_cancel)
            return 0;
        BYTE first = 0;
        BYTE second = 0;
        if (!SendFirmwareValue(file, &first) || !SendFirmwareValue(file, &second))
            return 0;
        // For CM, the block length comes high byte first and counts bytes, halved to words: 0x00
        // then 0x10 give 16 bytes, or 8 words. For the other CPUs it comes low byte first and
        // counts words: 0x10 then 0x00 give 16 words. A length of zero ends the stream.
        const int words = m_cpuCode == cpuCm ? (first * 256 + second) / 2 : second * 256 + first;
        if (words == 0) {
            ReportProgress(fileSize, CString());
            return 1;
        }
        // The next four values are sent on to the device but not used here.
        BYTE ignored = 0;
        for (int i = 0; i < 4; ++i)
            if (!SendFirmwareValue(file, &ignored))
                return 0;
        for (int m = 0; m < words; ++m) {
            if (m_cancel)
                return 0;
            ReportProgressIfDue(timer, file);
            if (m > 0 && m % kWordsPerChecksum == 0 && !CheckStreamChecksum())
                return 0;
            // Each word is sent as two hex values.
            if (!SendFirmwareValue(file, &ignored) || !SendFirmwareValue(file, &ignored))
                return 0;
        }
        // Each block ends with one more checksum exchange.
        if (!CheckStreamChecksum())
            return 0;
    }
}

WORD CSerialFlashProgrammer::LoadCommandForCpu() const
{
    switch (m_cpuCode) {
    case cpuCpu1:
        return cmdLoadCpu1;
    case cpuCpu2:
        return cmdLoadCpu2;
    case cpuCm:
        return cmdLoadCm;
    default:
        // Returns 0 for an unknown CPU code, which LoadFirmware refuses when it has to send the
        // command.
        return 0;
    }
}

int CSerialFlashProgrammer::ReadKernelStatus(WORD sentCommand)
{
    WORD command = 0;
    WORD data[kStatusPacketMaxData / 2] = {};
    if (!ReadPacket(&command, data, kStatusPacketMaxData)) {
        AppendError(" - Failed to load firmware.");
        return 0;
    }
    // The answer must echo the command that was sent and carry kKernelStatusOk in its first data
    // word; any other status is turned into text through the table.
    if (command != sentCommand) {
        AppendError(" - Load firmware error.");
        return 0;
    }
    if (data[0] != kKernelStatusOk) {
        m_lastError.Format("Kernel reported error: %s.", GetKernelStatusText(data[0]).GetString());
        return 0;
    }
    return 1;
}

int CSerialFlashProgrammer::LoadFirmware(const CString& path, int flags)
{
    m_lastError.Empty();
    ReportStatus("Loading Firmware for " + GetCpuName(m_cpuCode) + "...");
    // With flagNoLoadCommand, no command is sent and no status is read, so the result is just the
    // stream's.
    const bool withCommand = !(flags & flagNoLoadCommand);
    const WORD command = LoadCommandForCpu();
    if (withCommand && command == 0) {
        SetError("Invalid CPU selected for firmware load.");
        ReportError();
        return 0;
    }
    // The file is opened before the kernel is told to expect it, so that a
    // missing file leaves the kernel ready for another command.
    CRegularFile::Refusal why;
    FILE* file = CRegularFile::OpenStream(path, SIZE_MAX, why);
    if (!file) {
        m_lastError = "Could not open file: " + CRegularFile::Describe(path, why, "a firmware file");
        ReportError();
        return 0;
    }
    if (withCommand && !SendCommand(command, 0, nullptr)) {
        std::fclose(file);
        AppendError(" - Failed while loading firmware.");
        ReportError();
        return 0;
    }
    m_cancel = 0;
    const int streamed = StreamFirmware(file, GetStreamSize(file));
    std::fclose(file);
    if (!streamed) {
        if (!m_cancel)
            ReportError();
        return 0;
    }
    if (!withCommand)
        return streamed;
    if (!ReadKernelStatus(command)) {
        ReportError();
        return 0;
    }
    ReportStatus(GetCpuName(m_cpuCode) + " Firmware load complete.");
    return 1;
}

int CSerialFlashProgrammer::BootCpu2()
{
    ReportStatus("Booting to CPU2...");
    if (!SendCommand(cmdBootCpu2, 0, nullptr)) {
        AppendError(" - Failed while loading firmware.");
        return 0;
    }
    // Only CPU2 gets a one-second pause after its boot command is acknowledged; BootCm returns at
    // once.
    Pause(1000);
    return 1;
}

int CSerialFlashProgrammer::BootCm()
{
    ReportStatus("Booting to CM...");
    if (!SendCommand(cmdBootCm, 0, nullptr)) {
        AppendError(" - Failed while loading firmware.");
        return 0;
    }
    return 1;
}

void CSerialFlashProgrammer::ReportAction(const CString& text)
{
    // Each report goes out only when a callback is set; without one, it is dropped.
    if (m_reportCallback)
        m_reportCallback->ReportAction(text);
}

void CSerialFlashProgrammer::ReportStatus(const CString& text)
{
    if (m_reportCallback)
        m_reportCallback->ReportStatus(text);
}

void CSerialFlashProgrammer::BeginProgress(int total, const CString& text)
{
    if (m_reportCallback)
        m_reportCallback->BeginProgress(total, text);
}

void CSerialFlashProgrammer::ReportProgress(int position, const CString& text)
{
    if (m_reportCallback)
        m_reportCallback->ReportProgress(position, text);
}

void CSerialFlashProgrammer::ReportError(const CString& text)
{
    // An empty text reports m_lastError instead.
    if (m_reportCallback)
        m_reportCallback->ReportError(text.IsEmpty() ? m_lastError : text);
}

CFlashUpdateLibrary* CSerialFlashProgrammer::Library()
{
    // Created on first use and kept until the programmer is destroyed; Unlink does not delete it.
    if (!m_library)
        m_library = new CFlashUpdateLibrary(*this);
    return m_library;
}

// A library failure replaces m_lastError with the library's error text and reports it. The callers
// create the library through Library first, so m_library is set here.
int CSerialFlashProgrammer::LibraryResult(int succeeded)
{
    if (succeeded)
        return 1;
    SetError(m_library->GetLastErrorText());
    ReportError();
    return 0;
}

int CSerialFlashProgrammer::LinkLibrary(const CString& libraryPath)
{
    return LibraryResult(Library()->Link(libraryPath));
}

int CSerialFlashProgrammer::LoadKernelThroughLibrary(const CString& kernelPath)
{
    // Passes the port name and baud rate stored by SetPort or OpenNamedPort, along with
    // m_messagePump for the library's waits.
    return LibraryResult(
        Library()->LoadKernel(kernelPath, m_portName, static_cast<unsigned int>(m_baudRate), m_messagePump));
}

int CSerialFlashProgrammer::CheckImageThroughLibrary(const CString& imagePath)
{
    return LibraryResult(Library()->CheckImage(imagePath));
}

int CSerialFlashProgrammer::EraseThroughLibrary()
{
    return LibraryResult(Library()->Erase(m_messagePump));
}

int CSerialFlashProgrammer::ProgramThroughLibrary(const CString& imagePath, int verify)
{
    return LibraryResult(Library()->Program(imagePath, verify, m_messagePump));
}

void CSerialFlashProgrammer::UnlinkLibrary()
{
    // Does nothing when the library object was never created.
    if (m_library)
        m_library->Unlink();
}
