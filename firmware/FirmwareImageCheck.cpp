/*
 * Checks a kernel or firmware text image by reading it through without sending anything. Both
 * checks open the file with OpenImage, which refuses files that are missing or not regular and
 * discards the leading characters. They then read hex values with
 * CSerialFlashProgrammer::ReadHexValue. The kernel check accepts any non-empty run of values that
 * ends at the file's end or at an end-of-text mark. The firmware check skips the header, then
 * walks each block's length until a block of zero words.
 */
#include "FirmwareImageCheck.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "SerialFlashProgrammer.h"
#include "foundation/FileHelpers.h"
#include "platform/core/RegularFile.h"

namespace {

// OpenImage discards this many characters before the first value, and a file shorter than that is
// reported as empty.
constexpr int kLeadingCharacters = 3;
constexpr int kFirmwareHeaderBytes = 22;
constexpr int kBlockHeaderBytes = 4;
constexpr int kEndOfText = 0x03;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens the file and passes its leading characters; null with the reason otherwise.
FilePtr OpenImage(const CString& path, const char* kind, CString& error)
{
    // Read as a stream, so unbounded; a pipe or a device at the name is refused, never waited on.
    CRegularFile::Refusal why;
    FilePtr file(CRegularFile::OpenStream(path, SIZE_MAX, why));
    if (!file) {
        if (why.Missing())
            error.Format("%s file \"%s\" not found.", kind, path.GetString());
        else
            error.Format("%s file: %s", kind, CRegularFile::Describe(path, why, "an image file").GetString());
        return nullptr;
    }
    for (int i = 0; i < kLeadingCharacters; ++i) {
        if (std::fgetc(file.get()) == EOF) {
            error.Format("%s file \"%s\" is empty.", kind, path.GetString());
            return nullptr;
        }
    }
    return file;
}

bool ReadByteValue(FILE* file, unsigned int& value)
{
    return CSerialFlashProgrammer::ReadHexValue(file, &value);
}

// The values end at the end of the file or at the end-of-text mark that closes an image.
bool AtImageEnd(FILE* file)
{
    int c = std::fgetc(file);
    // Skips whitespace after the last value. Any other character, such as a stray letter, means
    // the file is not at its end.
    while (c != EOF && std::isspace(c))
        c = std::fgetc(file);
    return c == EOF || c == kEndOfText;
}

bool SkipValues(FILE* file, long count)
{
    unsigned int ignored = 0;
    for (long i = 0; i < count; ++i)
        if (!ReadByteValue(file, ignored))
            return false;
    return true;
}

bool ReadStream(FILE* file, int cpuCode)
{
    if (!SkipValues(file, kFirmwareHeaderBytes))
        return false;
    for (;;) {
        unsigned int first = 0, second = 0;
        if (!ReadByteValue(file, first) || !ReadByteValue(file, second))
            return false;
        // Each value is masked to a byte before it is used as a length byte.
        first &= 0xFF;
        second &= 0xFF;
        // For cpuCm the length is a big-endian byte count halved into words, otherwise a
        // little-endian word count. For bytes 0x01 then 0x00, cpuCm gives 256 / 2 = 128 words and
        // the others give 1 word.
        const long words = cpuCode == CSerialFlashProgrammer::cpuCm ? (first * 256 + second) / 2 : second * 256 + first;
        // A zero-length block ends the stream, and anything after it is not read.
        if (words == 0)
            return true;
        // Skips the block header and two values per word. For example, 128 words skip 4 + 256 =
        // 260 values.
        if (!SkipValues(file, kBlockHeaderBytes + 2 * words))
            return false;
    }
}

}  // namespace

bool CFirmwareImageCheck::CheckKernel(const CString& path, CString& error)
{
    FilePtr file = OpenImage(path, "Kernel", error);
    if (!file)
        return false;
    unsigned int value = 0;
    int count = 0;
    // Counts values until ReadHexValue fails, then requires that the failure came at the image's
    // end.
    while (ReadByteValue(file.get(), value))
        ++count;
    // A count of zero rejects a file whose leading characters are followed by no value at all.
    if (count > 0 && AtImageEnd(file.get()))
        return true;
    error.Format("Kernel file \"%s\" is not a valid kernel file.", path.GetString());
    return false;
}

bool CFirmwareImageCheck::CheckFirmware(const CString& path, int cpuCode, CString& error)
{
    FilePtr file = OpenImage(path, "Firmware", error);
    if (!file)
        return false;
    if (ReadStream(file.get(), cpuCode))
        return true;
    error.Format("Firmware file \"%s\" is not a valid firmware file for %s.", path.GetString(),
                 CSerialFlashProgrammer::GetCpuName(cpuCode).GetString());
    return false;
}
