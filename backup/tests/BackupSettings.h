// The settings a backup's command lines set when it is restored, as a drive
// holds them: an index register selects the entry that the next write of its
// indexed register sets ("WFI 12 WFC 5" sets entry 12 of WFC).
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct BackupSetting {
    std::vector<std::pair<std::string, long>> indexes;  // the index registers that select the entry, outermost first
    std::string mnemonic;
    long value = 0;

    // "GVP", "WFC[12]", "PTA[3,1]".
    std::string Key() const
    {
        std::string key = mnemonic;
        for (size_t i = 0; i < indexes.size(); ++i)
            key += (i ? "," : "[") + std::to_string(indexes[i].second) + (i + 1 == indexes.size() ? "]" : "");
        return key;
    }
};

// What the writes to one drive select and set, in the order it receives them.
class DriveIndexState {
public:
    // False for a write of an index register, which sets no setting of its own.
    bool Take(const std::string& mnemonic, long value, BackupSetting& setting)
    {
        if (IsIndexRegister(mnemonic)) {
            m_index[mnemonic] = value;
            return false;
        }
        setting = {{}, mnemonic, value};
        auto indexed = IndexRegisters().find(mnemonic);
        if (indexed != IndexRegisters().end())
            for (const std::string& index : indexed->second)
                setting.indexes.emplace_back(index, m_index[index]);
        return true;
    }

private:
    static const std::map<std::string, std::vector<std::string>>& IndexRegisters()
    {
        static const std::map<std::string, std::vector<std::string>> registers = {
            {"MDL", {"MDI"}}, {"WFC", {"WFI"}}, {"DIC", {"DII"}}, {"DOC", {"DOI"}},        {"BC", {"BI"}},
            {"APC", {"API"}}, {"AMF", {"AMI"}}, {"AEP", {"AEI"}}, {"RAC", {"RAI"}},        {"XCB", {"XCI"}},
            {"PTA", {"PPI", "PTI"}},
        };
        return registers;
    }
    static bool IsIndexRegister(const std::string& mnemonic)
    {
        for (const auto& [value, indexes] : IndexRegisters())
            for (const std::string& index : indexes)
                if (index == mnemonic)
                    return true;
        return false;
    }

    std::map<std::string, long> m_index;
};

inline std::vector<BackupSetting> BackupSettings(const std::string& text)
{
    std::vector<BackupSetting> settings;
    DriveIndexState drive;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string mnemonic;
        long value = 0;
        BackupSetting setting;
        while (words >> mnemonic >> value)
            if (drive.Take(mnemonic, value, setting))
                settings.push_back(setting);
    }
    return settings;
}
