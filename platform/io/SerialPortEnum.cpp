/*
 * Lists serial ports by scanning a sysfs tty class folder for ttyS, ttyUSB or ttyACM names that
 * end in at least one digit and have a device link. Each port gets a path under the device folder,
 * a description and friendly name built from the product or driver name, and a USB flag taken from
 * where the device link resolves. Only ports that CSerial can open are kept, sorted in natural
 * order. Both roots are shared state under g_rootLock; Enumerate copies them once, so a concurrent
 * SetRoots cannot change a scan midway.
 */
#include "platform/io/SerialPortEnum.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/core/RegularFile.h"
#include "platform/io/Serial.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_rootLock;
std::string g_classFolder = "/sys/class/tty";
std::string g_deviceFolder = "/dev";

// A device attribute is a page at most.
constexpr size_t kLargestAttribute = 64 * 1024;

// Yields "" for anything ReadWhole refuses or for an empty file, so callers treat a missing
// attribute and an empty one alike.
std::string FirstLine(const fs::path& file)
{
    std::string text;
    CRegularFile::Refusal why;
    if (!CRegularFile::ReadWhole(CString(file.string()), kLargestAttribute, text, why) || text.empty())
        return {};
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// The product name of the device or of the USB device above it.
std::string ProductName(const fs::path& device)
{
    fs::path at = device;
    // Tries the device folder, then "..", then "../.." above it; the first non-empty product found
    // wins, and nothing beyond three levels is read.
    for (int level = 0; level < 3; ++level) {
        const std::string product = FirstLine(at / "product");
        if (!product.empty())
            return product;
        at = at / "..";
    }
    return {};
}

std::string DriverName(const fs::path& device)
{
    std::error_code error;
    // driver is a symlink to the driver's folder, whose last component is the driver name; without
    // the link the name is "".
    const fs::path target = fs::read_symlink(device / "driver", error);
    return error ? std::string() : target.filename().string();
}

bool HoldsNaturalOrderBefore(const SerialPortEntry& a, const SerialPortEntry& b)
{
    const std::string x = a.devicePath.GetString(), y = b.devicePath.GetString();
    // ttyS2 before ttyS10: compare the stems, then the numbers.
    const auto stem = [](const std::string& s) { return s.substr(0, s.find_last_not_of("0123456789") + 1); };
    const std::string sx = stem(x), sy = stem(y);
    if (sx != sy)
        return sx < sy;
    // With equal stems a shorter name has fewer digits: "/dev/ttyS2" (10 chars) sorts before
    // "/dev/ttyS10" (11).
    if (x.size() != y.size())
        return x.size() < y.size();
    return x < y;
}

bool CanOpen(const CString& path)
{
    // A port listed in sysfs that cannot be opened, for lack of permission or hardware, makes this
    // false and is left out.
    CSerial probe;
    const bool ok = probe.Open(path) == ERROR_SUCCESS;
    probe.Close();
    return ok;
}

}  // namespace

void CSerialPortEnumerator::SetRoots(const CString& classFolder, const CString& deviceFolder)
{
    std::lock_guard<std::mutex> lock(g_rootLock);
    // An empty argument restores the default root.
    g_classFolder = classFolder.IsEmpty() ? "/sys/class/tty" : classFolder.GetString();
    g_deviceFolder = deviceFolder.IsEmpty() ? "/dev" : deviceFolder.GetString();
}

bool CSerialPortEnumerator::IsSerialName(const CString& name)
{
    const std::string text = name.GetString();
    for (const char* stem : {"ttyS", "ttyUSB", "ttyACM"}) {
        const std::string s = stem;
        if (text.size() > s.size() && text.compare(0, s.size(), s) == 0 &&
            text.find_first_not_of("0123456789", s.size()) == std::string::npos)
            return true;
    }
    return false;
}

std::vector<SerialPortEntry> CSerialPortEnumerator::Enumerate()
{
    std::string classFolder, deviceFolder;
    {
        std::lock_guard<std::mutex> lock(g_rootLock);
        classFolder = g_classFolder;
        deviceFolder = g_deviceFolder;
    }
    std::vector<SerialPortEntry> ports;
    std::error_code error;
    // If the folder cannot be opened, error is set and the loop runs zero times, so the list comes
    // back empty.
    for (const auto& entry : fs::directory_iterator(classFolder, error)) {
        const std::string name = entry.path().filename().string();
        const fs::path device = entry.path() / "device";
        if (!IsSerialName(name.c_str()) || !fs::exists(device, error))
            continue;
        SerialPortEntry port;
        port.devicePath = (fs::path(deviceFolder) / name).string().c_str();
        const std::string product = ProductName(device);
        port.description = (product.empty() ? DriverName(device) : product).c_str();
        port.friendlyName = product.empty() ? CString(name.c_str()) : CString((product + " (" + name + ")").c_str());
        // On error weakly_canonical gives an empty path, so usb stays false.
        const std::string real = fs::weakly_canonical(device, error).string();
        port.usb = real.find("/usb") != std::string::npos;
        if (CanOpen(port.devicePath))
            ports.push_back(port);
    }
    std::sort(ports.begin(), ports.end(), HoldsNaturalOrderBefore);
    return ports;
}
