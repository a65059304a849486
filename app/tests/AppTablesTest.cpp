// The program's tables: factory display flags and version gates, help topics,
// drive assignments, the password digest, damaged settings files, and the
// resource readers with the program's own resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/RuntimeClass.h"
#include "app/AdminPassword.h"
#include "app/AppPaths.h"
#include "app/DriveAssignments.h"
#include "framework/FactorySettings.h"
#include "app/HelpSearch.h"
#include "app/HelpTopics.h"
#include "app/HelpWnd.h"
#include "app/KorvaneApp.h"
#include "app/SettingsFileGuard.h"
#include "app/Sha256.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/MenuResource.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBarResource.h"
#include "testing/TempDir.h"

TEST(AppPathsTest, DefaultFilesAreCopiedOnceAndNeverOverwritten)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("program/QvxDatabase"));
    std::filesystem::create_directories(dir.File("data"));
    dir.Write("program/Filters.ini", "[F]\r\nA=1\r\n");
    dir.Write("program/ScopeSettingsV2.dat", "scope");
    dir.Write("program/QvxDatabase/QvxMotorDB.txt", "motors");
    SetupSettingsFilePaths((dir.File("program") + "/").c_str(), dir.File("data").c_str());
    EXPECT_EQ(dir.File("program/kvfact.ini"), AfxGetAppPaths().factoryIni.GetString());
    EXPECT_EQ(dir.File("data/kvsettings.ini"), AfxGetAppPaths().userIni.GetString());
    CopyDefaultDataFiles();
    EXPECT_EQ("[F]\r\nA=1\r\n", dir.Read("data/Filters.ini"));
    EXPECT_EQ("scope", dir.Read("data/ScopeSettingsV2.dat"));
    dir.Write("data/Filters.ini", "the user's own");
    CopyDefaultDataFiles();
    EXPECT_EQ("the user's own", dir.Read("data/Filters.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("data/kvsettings.ini"))) << "the user settings are never copied";

    CString path;
    ASSERT_EQ(1, GetDatabaseFilePath("QvxMotorDB.txt", path));
    EXPECT_EQ(dir.File("data/QvxDatabase/QvxMotorDB.txt"), path.GetString());
    EXPECT_EQ("motors", dir.Read("data/QvxDatabase/QvxMotorDB.txt"));
    ASSERT_EQ(1, GetDatabaseFilePath("AbsEncDB.txt", path));
    EXPECT_FALSE(std::filesystem::exists(path.GetString())) << "nothing to copy";

    SetupSettingsFilePaths((dir.File("program") + "/").c_str(), "");
    EXPECT_TRUE(AfxGetAppPaths().userIni.IsEmpty());
    EXPECT_EQ(0, GetDatabaseFilePath("QvxMotorDB.txt", path));
}

TEST(FactorySettingsTest, DisplayFlagsFollowTheModelDisplaySection)
{
    TempDir dir;
    const struct {
        const char* section;
        int flags;
    } cases[] = {
        {"", 0},
        {"[MODEL DISPLAY]\r\nDebug=TRUE\r\n", 2},
        {"[MODEL DISPLAY]\r\nInHouse=true\r\n", 4},
        {"[MODEL DISPLAY]\r\nCustomerDisplay=FACTORY CONFIGURATION\r\n", 1},
        {"[MODEL DISPLAY]\r\nCustomerDisplay=Balance\r\n", 8},
        {"[MODEL DISPLAY]\r\nDebug=yes\r\nCustomerDisplay=normal configuration\r\n", 0},
        {"[model display]\r\ndebug=True\r\ninhouse=TRUE\r\ncustomerdisplay=factory configuration\r\n", 7},
    };
    for (const auto& c : cases) {
        dir.Write("kvfact.ini", c.section);
        EXPECT_EQ(c.flags, GetModelDisplayFlags(dir.File("kvfact.ini").c_str())) << c.section;
    }
    EXPECT_EQ(0, GetModelDisplayFlags(dir.File("missing.ini").c_str()));
}

TEST(FactorySettingsTest, UnlockVersionsDefaultToEveryVersion)
{
    TempDir dir;
    dir.Write("kvfact.ini", "[UNLOCK_TAVRO_FUNCTION_VER]\r\nPwm50=5.25\r\nPwm100=junk\r\n");
    const std::string ini = dir.File("kvfact.ini");
    EXPECT_DOUBLE_EQ(5.25, GetFunctionUnlockVersion(ini.c_str(), "Pwm50"));
    EXPECT_DOUBLE_EQ(0.0, GetFunctionUnlockVersion(ini.c_str(), "Pwm100"));
    EXPECT_DOUBLE_EQ(-1.0, GetFunctionUnlockVersion(ini.c_str(), "ResolverFeedbackSettings"));
    EXPECT_DOUBLE_EQ(-1.0, GetFunctionUnlockVersion(dir.File("missing.ini").c_str(), "Pwm50"));
}

TEST(HelpTopicsTest, IdsMapToTopics)
{
    const struct {
        WORD id;
        int topic;
    } cases[] = {
        {250, 1658},  // the frame's own help command: the default topic
        {311, 1709},  // the alert log
        {105, 0},
        {static_cast<WORD>(-1762), 1762},
        {63775, 1761},  // the backup question names the backup topic by its negation
        {63776, 1760},  // the layout question names the layout topic
        {9999, 1658},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.topic, MapHelpTopic(c.id)) << c.id;
    {
        CHelpContextScope box(341);
        EXPECT_EQ(1756, MapHelpTopic(250));
        EXPECT_EQ(1756, MapHelpTopic(311));
    }
    EXPECT_EQ(1658, MapHelpTopic(250));
}

TEST(DriveAssignmentsTest, EntriesLoadAsTheFileWritesThem)
{
    TempDir dir;
    dir.Write("user.ini", "[DRIVE_ASSIGNMENTS]\r\nDriveCount=6\r\nDrive1=0,X\r\nDrive2= 7,Y\r\nDrive3=5, Z\r\n"
                          "Drive4=nocomma\r\nDrive5=9,W,extra\r\nDrive6=3,Y\r\n");
    CDriveAssignments names;
    ASSERT_EQ(1, names.Load(dir.File("user.ini").c_str(), dir.File("fact.ini").c_str()));
    const std::vector<std::pair<CString, int>> expected = {
        {"X", 31}, {"Y", 3}, {" Z", 5}, {"W", 9}};  // a later Y replaces the earlier one
    EXPECT_EQ(expected, names.Entries());
}

TEST(DriveAssignmentsTest, EmptyCountsAndMissingFiles)
{
    TempDir dir;
    dir.Write("user.ini", "[DRIVE_ASSIGNMENTS]\r\nDriveCount=0\r\n");
    dir.Write("fact.ini", "[DRIVE_ASSIGNMENTS]\r\nDriveCount=0\r\n");
    CDriveAssignments names;
    ASSERT_EQ(1, names.Load(dir.File("user.ini").c_str(), dir.File("fact.ini").c_str()));
    ASSERT_EQ(1, names.GetCount());
    EXPECT_EQ(1, names.Entries()[0].second);

    dir.Write("fact.ini", "[DRIVE_ASSIGNMENTS]\r\nDriveCount=1\r\nDrive1=2,Tavro\r\n");
    ASSERT_EQ(1, names.Load(dir.File("user.ini").c_str(), dir.File("fact.ini").c_str()));
    EXPECT_EQ((std::vector<std::pair<CString, int>>{{"Tavro", 2}}), names.Entries());

    // Neither file gives a count: a failure, and the names stay.
    EXPECT_EQ(0, names.Load(dir.File("none.ini").c_str(), dir.File("none2.ini").c_str()));
    EXPECT_EQ(1, names.GetCount());
}

TEST(DriveAssignmentsTest, SaveWritesTheWholeSectionInOrderAndAFailureKeepsTheOldFile)
{
    TempDir dir;
    const std::string ini = dir.File("user.ini");
    dir.Write("user.ini", "[OTHER]\r\nKey=1\r\n[DRIVE_ASSIGNMENTS]\r\nDriveCount=9\r\nDrive9=4,Old\r\n");
    CDriveAssignments names;
    names.Set("X", 31);
    names.Set("B", 2);
    names.Set("A", 1);
    ASSERT_EQ(1, names.Save(ini.c_str()));
    const std::string text = dir.Read("user.ini");
    EXPECT_NE(std::string::npos, text.find("DriveCount=3\r\nDrive1=0,X\r\nDrive2=2,B\r\nDrive3=1,A\r\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("Old"));
    EXPECT_NE(std::string::npos, text.find("[OTHER]\r\nKey=1"));

    CDriveAssignments again;
    ASSERT_EQ(1, again.Load(ini.c_str(), ""));
    EXPECT_EQ(names.Entries(), again.Entries());

    // A folder that cannot take the new file: the old one stays whole.
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0500));
    const bool rootIgnoresModes = access(dir.path().c_str(), W_OK) == 0;
    names.Set("C", 3);
    if (!rootIgnoresModes) {
        EXPECT_EQ(0, names.Save(ini.c_str()));
        EXPECT_EQ(text, dir.Read("user.ini"));
    }
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(0, names.Save(dir.path().c_str())) << "a folder is no settings file";
    EXPECT_EQ(0, names.Save("")) << "without a data folder nothing is written";
}

TEST(HexTextTest, BytesAreTwoLowerCaseDigitsEach)
{
    const BYTE bytes[] = {0x00, 0xAB, 0x7f, 0x10};
    CString text = "old";
    FormatHexBytes(4, text, bytes);
    EXPECT_EQ("00ab7f10", text);
    FormatHexBytes(0, text, bytes);
    EXPECT_EQ("", text);
}

TEST(AdminPasswordTest, OnlyTheExactTextMatchesTheStoredDigest)
{
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", CSha256::HexDigest("abc"));
    EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
              CSha256::HexDigest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
    kvtest::SetAdminPasswordDigest("salt", CSha256::HexDigest("saltOpen Sesame#1"));
    EXPECT_TRUE(IsAdminPassword("Open Sesame#1"));
    for (const char* wrong : {"", "open sesame#1", "OPEN SESAME#1", "Open Sesame#1 ", "Open Sesame#"})
        EXPECT_FALSE(IsAdminPassword(wrong)) << wrong;
}

TEST(SettingsFileGuardTest, DamagedFilesAreKeptAsideNeverOverwritten)
{
    TempDir dir;
    const std::string good = dir.File("good.ini");
    dir.Write("good.ini", "[A]\r\nB=1\r\n");
    CString message;
    EXPECT_EQ(0, SetAsideDamagedSettingsFile(good.c_str(), message));
    EXPECT_EQ(0, SetAsideDamagedSettingsFile(dir.File("missing.ini").c_str(), message));

    const std::string binary("[A]\r\nB=\0\x01\x02garbage", 16);
    dir.Write("bad.ini", binary);
    dir.Write("bad.ini.damaged", "an earlier one");
    ASSERT_EQ(1, SetAsideDamagedSettingsFile(dir.File("bad.ini").c_str(), message));
    EXPECT_NE(-1, message.Find("is not a text file")) << message.GetString();
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.ini")));
    EXPECT_EQ(binary, dir.Read("bad.ini.damaged2"));
    EXPECT_EQ("an earlier one", dir.Read("bad.ini.damaged"));

    std::filesystem::create_directory(dir.File("folder.ini"));
    EXPECT_EQ(-1, SetAsideDamagedSettingsFile(dir.File("folder.ini").c_str(), message));
    EXPECT_NE(-1, message.Find("folder.ini\" is a folder")) << message.GetString();
}

TEST(ResourceReadersTest, BadResourceTextsAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } menus[] = {
        {"MENU 1\nPOPUP \"&File\n", "line 2: a quoted text is not closed"},
        {"MENU 1\nPOPUP \"&File\"\nMENUITEM 5 \"A\"\nEND\n", "not closed with END"},
        {"MENU 1\nMENUITEM 70000 \"A\"\nEND\n", "line 2: MENUITEM"},
        {"MENU 1\nMENUITEM 0 \"A\"\nEND\n", "line 2: MENUITEM"},
        {"MENU 1\nSUBMENU \"A\"\nEND\n", "line 2: unknown word"},
        {"MENUX 1\n", "line 1: expected MENU"},
        {"MENU 1\nEND extra\n", "line 2: END takes"},
    };
    for (const auto& c : menus) {
        CMenuResource menu;
        EXPECT_FALSE(menu.LoadFromText(c.text, 1)) << c.text;
        EXPECT_NE(-1, menu.GetError().Find(c.error)) << menu.GetError().GetString();
    }
    CMenuResource other;
    EXPECT_FALSE(other.LoadFromText("MENU 2\nEND\n", 1));
    EXPECT_EQ("menu 1 not found", other.GetError());

    CAcceleratorTable keys;
    EXPECT_FALSE(keys.LoadFromText("ACCELERATORS 1\n\"Ctrl+Nonsense+\" 5\nEND\n", 1));
    EXPECT_NE(-1, keys.GetError().Find("line 2")) << keys.GetError().GetString();
    EXPECT_FALSE(keys.LoadFromText("ACCELERATORS 1\n\"F1\" 5\n", 1));
    CString error;
    EXPECT_FALSE(AfxRegisterStrings("STRINGTABLE\n12 \"a\" extra\nEND\n", &error));
    EXPECT_NE(-1, error.Find("line 2"));
    ToolBarResource bar;
    bool found = false;
    EXPECT_FALSE(ParseToolBarResource("TOOLBAR 1 0 15\nEND\n", 1, bar, found, error));
    EXPECT_FALSE(ParseToolBarResource("TOOLBAR 1 16 15\nBUTTON x\nEND\n", 1, bar, found, error));
    EXPECT_NE(-1, error.Find("line 2"));
}

TEST(ResourceReadersTest, TheProgramsMenusHoldTheirCommandsWithPromptsAndHelpCoversEveryTopic)
{
    const struct {
        UINT id;
        int debugPosition;
        std::vector<UINT> commands;
    } menus[] = {
        {367, 6, {32771, 32772, 32833, 32773, 32903, 33033, 33039, 33069, 32909, 57664}},
        {366, 8, {32790, 32795, 32786, 32796, 32816, 32906, 32908, 32848, 32799}},
        {368, 8, {32977, 32946, 32924, 32931, 32984, 32935, 32932, 32933, 32908}},
        {375, 8, {32790, 32977, 32906, 32935, 32812, 32848}},
    };
    for (const auto& m : menus) {
        CMenuResource menu;
        ASSERT_TRUE(menu.Load(m.id)) << menu.GetError().GetString();
        CString text;
        menu.GetMenu()->GetMenuString(static_cast<UINT>(m.debugPosition), text, MF_BYPOSITION);
        EXPECT_EQ("Debug", text) << m.id;
        EXPECT_TRUE(AfxFindMenuItem(menu.GetMenu()->GetSubMenu(m.debugPosition), 32904, nullptr, nullptr));
        for (UINT command : m.commands) {
            EXPECT_TRUE(AfxFindMenuItem(menu.GetMenu(), command, nullptr, nullptr)) << m.id << " " << command;
            EXPECT_FALSE(AfxGetCommandPrompt(command).IsEmpty()) << command;
        }
    }
    CAcceleratorTable keys;
    ASSERT_TRUE(keys.Load(250)) << keys.GetError().GetString();
    EXPECT_EQ("F1", keys.KeyOf(32909));
    EXPECT_TRUE(AfxGetStringTableErrors().IsEmpty()) << AfxGetStringTableErrors().GetString();
}

namespace {
std::string ReadHelpPage(const CString& page)
{
    std::ifstream in((GetHelpFilePath() + page).GetString(), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

// Every topic the window table gives, and those the program names directly, has
// a page of its own that says something: no two topics share the same text.
TEST(HelpPagesTest, EveryTopicHasARealPageOfItsOwn)
{
    SetupSettingsFilePaths(AfxGetModuleFolder() + "/", "");
    int count = 0;
    const WORD* ids = HelpTableDialogIds(count);
    std::set<int> topics = {kDefaultHelpTopic, 1752, 1753, 1754, 1756, 1758, 1759, 1760, 1761, 1762, 1774};
    for (int i = 0; i < count; ++i)
        if (const int topic = MapHelpTopic(ids[i]); topic != 0)
            topics.insert(topic);
    CHelpWnd help;
    std::map<std::string, int> bodies;
    for (int topic : topics) {
        SCOPED_TRACE(topic);
        const CString page = help.PageOfTopic(topic);
        ASSERT_FALSE(page.IsEmpty());
        const std::string html = ReadHelpPage(page);
        const size_t title = html.find("<title>");
        ASSERT_NE(title, std::string::npos) << page.GetString();
        EXPECT_NE(html.find("</title>"), title + 7) << "a page without a title";
        EXPECT_EQ(html.find("Help for this part of Korvane"), std::string::npos);
        const auto [other, added] = bodies.emplace(html.substr(html.find("<body>")), topic);
        EXPECT_TRUE(added) << "the same page as topic " << other->second;
    }
    // The terminal's own words only act with their colon; its page must say so.
    const std::string terminal = ReadHelpPage(help.PageOfTopic(MapHelpTopic(327)));
    EXPECT_NE(terminal.find("<code>hex+:</code>"), std::string::npos);
    EXPECT_NE(terminal.find("with its colon"), std::string::npos);
}

namespace {
// A page's words as the reader sees them: markup dropped, entities decoded, runs of
// blanks made one, all in lower case.
std::string PageText(const std::string& html)
{
    std::string text;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            i = end == std::string::npos ? html.size() : end + 1;
            text += ' ';
            continue;
        }
        if (html[i] == '&') {
            static const std::pair<const char*, char> kEntities[] = {
                {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&nbsp;", ' '}, {"&#39;", '\''}};
            bool decoded = false;
            for (const auto& [name, ch] : kEntities)
                if (html.compare(i, std::strlen(name), name) == 0) {
                    text += ch;
                    i += std::strlen(name);
                    decoded = true;
                    break;
                }
            if (decoded)
                continue;
            // A character by its number (&#9660; is the drop-down arrow), in UTF-8.
            const size_t end = html.find(';', i);
            if (html.compare(i, 2, "&#") == 0 && end != std::string::npos && end > i + 2 && end - i <= 8) {
                const unsigned long code = std::strtoul(html.substr(i + 2, end - i - 2).c_str(), nullptr, 10);
                if (code < 0x80) {
                    text += static_cast<char>(code);
                } else if (code < 0x800) {
                    text += static_cast<char>(0xC0 | (code >> 6));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    text += static_cast<char>(0xE0 | (code >> 12));
                    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                }
                i = end + 1;
                continue;
            }
        }
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i])));
        ++i;
    }
    std::string words;
    for (char ch : text)
        if (!std::isspace(static_cast<unsigned char>(ch)) || (!words.empty() && words.back() != ' '))
            words += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
    return words;
}

// A control's caption as the user reads it: mnemonic marks gone ("&&" stays one '&'),
// and no closing colon, since a page names the control, not its label.
std::string Caption(const CString& text)
{
    std::string caption;
    const std::string raw = text.GetString();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&' && ++i == raw.size())
            break;
        caption += static_cast<char>(std::tolower(static_cast<unsigned char>(raw[i])));
    }
    if (!caption.empty() && caption.back() == ':')
        caption.pop_back();
    return caption;
}
// What a button shows: a caption in the Marlett font is a picture, which a page names by its symbol.
std::string ShownCaption(const DialogControlTemplate& control)
{
    if (control.faceName.CompareNoCase("Marlett") != 0)
        return Caption(control.text);
    static const std::pair<char, const char*> kPictures[] = {{'3', "◄"}, {'4', "►"}, {'5', "▲"}, {'6', "▼"}};
    std::string shown;
    for (char ch : std::string(control.text.GetString())) {
        const auto* picture = std::find_if(std::begin(kPictures), std::end(kPictures),
                                           [ch](const auto& entry) { return entry.first == ch; });
        shown += picture != std::end(kPictures) ? std::string(picture->second) : std::string(1, ch);
    }
    return shown;
}

// A menu entry as a page names it: lower case, without mnemonic marks or closing dots.
struct MenuEntry {
    std::string name;
    UINT command = 0;
    bool popup = false;
    std::vector<MenuEntry> children;
};

std::string MenuName(const CString& text)
{
    std::string name = Caption(text);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name;
}

std::vector<MenuEntry> MenuEntries(const CMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (text.IsEmpty())
            continue;  // a separator
        MenuEntry entry;
        entry.name = MenuName(text);
        if (const CMenu* popup = menu.GetSubMenu(i)) {
            entry.popup = true;
            entry.children = MenuEntries(*popup);
        } else {
            entry.command = menu.GetMenuItemID(i);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

using MenuBar = std::vector<MenuEntry>;

// The program's menu bars: the main window's, one for each mix of drive families
// connected, and the encoder database window's.
std::vector<MenuBar> ProgramMenuBars()
{
    std::vector<MenuBar> bars;
    for (UINT id : {367u, 366u, 368u, 375u, 405u}) {
        CMenuResource menu;
        EXPECT_TRUE(menu.Load(id)) << menu.GetError().GetString();
        if (menu.GetMenu())
            bars.push_back(MenuEntries(*menu.GetMenu()));
    }
    return bars;
}

bool IsWordChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }

// Whether the text holds the phrase at `at`, ending at a word's end.
bool PhraseAt(const std::string& text, size_t at, const std::string& phrase)
{
    const size_t end = at + phrase.size();
    return text.compare(at, phrase.size(), phrase) == 0 && (end == text.size() || !IsWordChar(text[end]));
}

bool HoldsPhrase(const std::string& text, const std::string& phrase)
{
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1))
        if ((at == 0 || !IsWordChar(text[at - 1])) && PhraseAt(text, at, phrase))
            return true;
    return false;
}

size_t SkipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// Follows the steps of a path ("tavro drive > commutation") from `at` through a
// menu's entries: where the path ends in the text, or where the step that is not
// there starts.
struct FollowedPath {
    size_t end;
    bool found;
};
FollowedPath FollowMenuPath(const std::string& text, size_t at, const std::vector<MenuEntry>& entries)
{
    at = SkipBlanks(text, at);
    const MenuEntry* step = nullptr;
    for (const MenuEntry& entry : entries)
        if (PhraseAt(text, at, entry.name) && (!step || entry.name.size() > step->name.size()))
            step = &entry;
    if (!step)
        return {at, false};
    const size_t end = at + step->name.size();
    const size_t next = SkipBlanks(text, end);
    if (step->popup && next < text.size() && text[next] == '>')
        return FollowMenuPath(text, next + 1, step->children);
    return {end, true};
}

void CollectPopupNames(const std::vector<MenuEntry>& entries, std::set<std::string>& names)
{
    for (const MenuEntry& entry : entries)
        if (entry.popup) {
            names.insert(entry.name);
            CollectPopupNames(entry.children, names);
        }
}

// The menu paths ("Setup > Commutation...") in a page's words that no menu bar
// holds: a path starting at a menu of a bar must go down that menu step by step;
// one starting at a menu inside another ("Reports > ...") cannot be followed
// from the bar. Other "a > b" texts (a window's buttons) are not menu paths.
std::vector<std::string> UnknownMenuPaths(const std::string& text, const std::vector<MenuBar>& bars)
{
    std::set<std::string> barMenus, innerMenus;
    for (const MenuBar& bar : bars)
        for (const MenuEntry& menu : bar) {
            barMenus.insert(menu.name);
            CollectPopupNames(menu.children, innerMenus);
        }
    std::vector<std::string> unknown;
    size_t followedTo = 0;
    for (size_t arrow = text.find('>'); arrow != std::string::npos; arrow = text.find('>', arrow + 1)) {
        if (arrow < followedTo)
            continue;
        size_t before = arrow;
        while (before > 0 && text[before - 1] == ' ')
            --before;
        auto namedBefore = [&](const std::set<std::string>& names) {
            std::string found;
            for (const std::string& name : names)
                if (before >= name.size() && name.size() > found.size() &&
                    text.compare(before - name.size(), name.size(), name) == 0 &&
                    (before == name.size() || !IsWordChar(text[before - name.size() - 1])))
                    found = name;
            return found;
        };
        const std::string barMenu = namedBefore(barMenus);
        const std::string innerMenu = barMenu.empty() ? namedBefore(innerMenus) : std::string();
        if (barMenu.empty() && innerMenu.empty())
            continue;
        const size_t start = before - (barMenu.empty() ? innerMenu : barMenu).size();
        // The path as far as any bar takes it; unknown when none takes it to its end.
        FollowedPath furthest{arrow + 1, false};
        for (const MenuBar& bar : barMenu.empty() ? std::vector<MenuBar>{} : bars)
            for (const MenuEntry& menu : bar)
                if (menu.name == barMenu) {
                    const FollowedPath path = FollowMenuPath(text, arrow + 1, menu.children);
                    if (path.found > furthest.found || (path.found == furthest.found && path.end > furthest.end))
                        furthest = path;
                }
        followedTo = furthest.end;
        if (!furthest.found)
            unknown.push_back(text.substr(start, text.find_first_of(",;()", furthest.end) - start));
    }
    return unknown;
}

void CollectMenuPaths(const std::vector<MenuEntry>& entries, UINT command, const std::string& path,
                      std::set<std::string>& paths)
{
    for (const MenuEntry& entry : entries) {
        const std::string here = path.empty() ? entry.name : path + " > " + entry.name;
        if (entry.popup)
            CollectMenuPaths(entry.children, command, here, paths);
        else if (entry.command == command)
            paths.insert(here);
    }
}

// Every way through the menu bars to a command, as a page writes it.
std::set<std::string> MenuPathsTo(UINT command, const std::vector<MenuBar>& bars)
{
    std::set<std::string> paths;
    for (const MenuBar& bar : bars)
        CollectMenuPaths(bar, command, "", paths);
    return paths;
}
}  // namespace

// Every window a menu opens has a page of its own, not the general page nor another
// window's, and the page names every button, check box and group box the window's
// templates show, so a page that skips a control fails here.
TEST(HelpPagesTest, EveryWindowTheMenusOpenHasAPageNamingItsControls)
{
    SetupSettingsFilePaths(AfxGetModuleFolder() + "/", "");
    const struct {
        UINT command;
        UINT dialog;   // the window's template (each page of a sheet has its own)
        int helpId;    // what the window asks help for: its template id, or a negated topic
    } windows[] = {  // command 0: opened from another window or by a command, not from a menu
        {32771, 293, 293},     // File > Open: Select Communications Interface
        {32773, 331, 331},     // Setup Wizard: the tutorial
        {32775, 315, 315},     // Oscilloscope
        {32784, 312, -1761},   // Backup Drive
        {32785, 312, -1762},   // Restore Backup
        {32928, 341, 341},     // Reports > Drive Settings
        {32875, 339, 339},     // Motor Parameters
        {32789, 138, 138},     // Motor Safety
        {32791, 130, 130},     // Servo Tuning
        {32838, 142, 142},     // Filters
        {32817, 150, 150},     // Trajectory Generator
        {32848, 143, 143},     // Control Panel
        {32877, 400, 400},     // Model Info
        {32797, 110, 110},     // Save to NVM
        {32790, 135, 135},     // Commutation (Kreln)
        {32795, 323, 323},     // Select Mode
        {32786, 147, 147},     // Gearing/Encoders
        {32796, 321, 321},     // Analog I/O
        {32816, 322, 322},     // Digital I/O
        {32812, 320, 320},     // Control Loop Signals
        {32908, 330, 330},     // Last Drive Fault Status
        {32906, 328, 328},     // Drive Status (Kreln)
        {32924, 336, 336},     // Setup Digital Inputs (Tavro)
        {32931, 342, 342},     // Setup Digital Outputs (Tavro)
        {32932, 343, 343},     // Digital Inputs Status (Tavro)
        {32933, 344, 344},     // Motor and Other Status (Tavro)
        {32935, 345, 345},     // Drive Status (Tavro)
        {32946, 350, 350},     // Drive Mode: Current
        {32946, 392, 392},     // Drive Mode: Velocity
        {32946, 349, 349},     // Drive Mode: Position
        {32977, 358, 361},     // Commutation (Tavro): the motor panel above the tabs, on the Config page
        {32977, 361, 361},     // Commutation (Tavro): Config
        {32977, 363, 363},     // Commutation (Tavro): Feedback
        {32984, 365, 365},     // Setup Analog Outputs (Tavro)
        {32799, 327, 327},     // Terminal
        {33019, 371, 371},     // Watch Registers
        {33024, 390, 390},     // Profile Generator
        {32998, 377, 377},     // Script Player
        {32903, 311, 311},     // Alert Log
        {33033, 388, 388},     // Drive Assignments
        {33039, 403, 403},     // Absolute Encoder Database
        {33069, 414, 414},     // Update Drive Firmware
        {16000, 357, 357},     // Window > Windows...
        {57664, 127, 127},     // About Korvane
        {32891, 314, 314},     // Debug > General Debug Window: the watch window
        {32900, 305, 305},     // Debug > Global Param Test Window
        {33037, 401, 401},     // Debug > Test QVX Database
        {33067, 413, 413},     // Debug > Load Firmware: Program Drive Firmware
        {0, 355, 355},         // Setup Dedicated I/O, by its window command
        {0, 313, 313},         // the error log of a backup, restore or report run
        {0, 399, 399},         // Modify Drive Setting, from a settings list
        {0, 410, 410},         // Cloud Manager Settings, from Manage Cloud Database
    };
    std::vector<CMenuResource> menus(4);
    const UINT menuIds[] = {367, 366, 368, 375};
    for (size_t i = 0; i < menus.size(); ++i)
        ASSERT_TRUE(menus[i].Load(menuIds[i])) << menus[i].GetError().GetString();
    const std::vector<MenuBar> bars = ProgramMenuBars();
    CHelpWnd help;
    std::map<int, UINT> pageOwners;  // topic -> the command whose window it explains
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "command " << w.command << ", template " << w.dialog);
        EXPECT_TRUE(w.command == 0 || std::any_of(menus.begin(), menus.end(), [&](CMenuResource& menu) {
                        return AfxFindMenuItem(menu.GetMenu(), w.command, nullptr, nullptr) != 0;
                    })) << "no menu opens it";
        const DialogTemplate* dialog = AfxFindDialogTemplate(w.dialog);
        ASSERT_NE(dialog, nullptr);
        const int topic = MapHelpTopic(static_cast<WORD>(w.helpId));
        EXPECT_NE(topic, kDefaultHelpTopic) << "falls back to the general page";
        const UINT opener = w.command != 0 ? w.command : 100000 + w.dialog;  // a window without a menu item is its own
        const auto [owner, own] = pageOwners.emplace(topic, opener);
        EXPECT_TRUE(own || owner->second == opener) << "shares its page with command " << owner->second;
        const CString page = help.PageOfTopic(topic);
        ASSERT_FALSE(page.IsEmpty()) << topic;
        const std::string text = PageText(ReadHelpPage(page));
        for (const DialogControlTemplate& control : dialog->controls) {
            if (control.kind != ControlKind::Button && control.kind != ControlKind::GroupBox)
                continue;
            const std::string caption = ShownCaption(control);
            if (caption.empty())
                continue;
            EXPECT_NE(text.find(caption), std::string::npos)
                << page.GetString() << " does not name \"" << control.text.GetString() << "\"";
        }
        // A window reached by more than one menu path (a family's own menu, or its
        // submenu when both families are connected) is found by each of them.
        for (const std::string& path : MenuPathsTo(w.command, bars))
            EXPECT_TRUE(HoldsPhrase(text, path)) << page.GetString() << " does not name the menu path \"" << path << "\"";
    }
}

// Every page is reached from the contents and from the index; every link there
// leads to a page, and no two index entries of the same text lead to different pages.
TEST(HelpPagesTest, EveryPageIsInTheContentsAndTheIndex)
{
    SetupSettingsFilePaths(AfxGetModuleFolder() + "/", "");
    const std::string folder = GetHelpFilePath().GetString();
    std::set<std::string> pages;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        if (const std::string name = file.path().filename().string(); name.starts_with('t') && name.ends_with(".html"))
            pages.insert(name);
    ASSERT_FALSE(pages.empty());
    const std::regex link(R"re(<a href="([^"#]+)[^"]*">([^<]*)</a>)re");
    for (const char* list : {"index.html", "helpindex.html"}) {
        SCOPED_TRACE(list);
        const std::string html = ReadHelpPage(list);
        std::set<std::string> listed;
        std::map<std::string, std::string> pageOfEntry;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1], entry = (*it)[2];
            listed.insert(target);
            EXPECT_TRUE(std::filesystem::exists(folder + target)) << "a link to no page: " << target;
            const auto [other, added] = pageOfEntry.emplace(entry, target);
            EXPECT_TRUE(added || other->second == target)
                << "\"" << entry << "\" leads to " << other->second << " and " << target;
        }
        for (const std::string& page : pages)
            EXPECT_TRUE(listed.count(page)) << page << " is not listed";
    }
}

// A link in a page's text (a window opened from another names the other's page)
// leads to a page of the folder.
TEST(HelpPagesTest, EveryLinkOfAPageLeadsToAPage)
{
    SetupSettingsFilePaths(AfxGetModuleFolder() + "/", "");
    const std::string folder = GetHelpFilePath().GetString();
    const std::regex link(R"re(<a href="([^"#]*)[^"]*">)re");
    int links = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string page = file.path().filename().string();
        if (!page.ends_with(".html"))
            continue;
        const std::string html = ReadHelpPage(page.c_str());
        for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            ++links;
            EXPECT_TRUE(!target.empty() && std::filesystem::exists(folder + target))
                << page << " links to no page: \"" << target << "\"";
        }
    }
    EXPECT_GT(links, 0) << "no page was read";
}

// A menu path a page names ("Setup > Tavro Drive > Commutation...") is one the
// program's menus hold, step by step from a menu bar.
TEST(HelpPagesTest, EveryMenuPathAPageNamesIsInTheMenus)
{
    SetupSettingsFilePaths(AfxGetModuleFolder() + "/", "");
    const std::vector<MenuBar> bars = ProgramMenuBars();
    const struct {
        const char* words;
        std::vector<std::string> unknown;
    } cases[] = {
        {"setup > tavro drive > commutation... or setup > drive mode (page). tools > oscilloscope > cursors", {}},
        {"file > editor > new file; the control panel > options; backup > reports.", {}},
        {"status > drive status (one family); setup > tavro drive > select mode, kreln",
         {"setup > tavro drive > select mode"}},
        {"see reports > drive settings; tools > oscilloscopes", {"reports > drive settings", "tools > oscilloscopes"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.unknown, UnknownMenuPaths(c.words, bars)) << c.words;

    for (const auto& file : std::filesystem::directory_iterator(GetHelpFilePath().GetString())) {
        const std::string page = file.path().filename().string();
        if (!page.ends_with(".html"))
            continue;
        for (const std::string& path : UnknownMenuPaths(PageText(ReadHelpPage(page.c_str())), bars))
            ADD_FAILURE() << page << " names a menu path the menus do not hold: \"" << path << "\"";
    }
}

TEST(HelpPagesTest, SearchFindsThePagesHoldingEveryWord)
{
    SetupSettingsFilePaths(AfxGetModuleFolder() + "/", "");
    CHelpWnd help;
    std::map<int, CString> pages;
    for (int topic : {kDefaultHelpTopic, 1660, 1661, 1724})
        pages[topic] = help.PageOfTopic(topic);
    const CHelpSearch search(GetHelpFilePath(), pages);
    auto titles = [&](const char* words) {
        std::vector<std::string> found;
        for (const CHelpSearch::Hit& hit : search.Find(words))
            found.push_back(hit.title.GetString());
        return found;
    };
    EXPECT_EQ(titles("HEX+:"), std::vector<std::string>{"Terminal"});
    EXPECT_EQ(titles("non-volatile  yes"), std::vector<std::string>{"Save to NVM"});
    EXPECT_TRUE(titles("oscilloscope nosuchword").empty());
    EXPECT_TRUE(titles("   ").empty());
    const CString page = search.ResultsPage("a<b");
    EXPECT_NE(page.Find("a&lt;b"), -1) << "typed text is shown, not run as markup";
}

// Entities are decoded once each (an "&amp;lt;" is the text "&lt;"), and a search
// reads again only the pages whose files changed.
TEST(HelpPagesTest, SearchDecodesEntitiesOnceAndRereadsOnlyChangedPages)
{
    TempDir dir;
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "R&amp;D ";
    dir.Write("a.html", "<html><head><title>A</title></head><body>x &amp;lt; y &quot;z&quot; " + many + "</body></html>");
    dir.Write("b.html", "<html><head><title>B</title></head><body>plain &amp words</body></html>");
    CHelpSearch search((dir.path() + "/").c_str(), {{1, "a.html"}, {2, "b.html#part"}, {3, "b.html"}});
    auto titles = [&](const char* words) {
        std::vector<std::string> found;
        for (const CHelpSearch::Hit& hit : search.Find(words))
            found.push_back(hit.title.GetString());
        return found;
    };
    EXPECT_EQ(titles("&lt;"), std::vector<std::string>{"A"});
    EXPECT_EQ(titles("\"z\" r&d"), std::vector<std::string>{"A"});
    EXPECT_EQ(titles("&amp"), std::vector<std::string>{"B"}) << "an unknown entity stays as written";
    EXPECT_EQ(search.GetReadCount(), 2);
    search.Refresh();
    EXPECT_EQ(search.GetReadCount(), 2) << "nothing changed, nothing read";
    dir.Write("b.html", "<html><head><title>B2</title></head><body>changed words</body></html>");
    search.Refresh();
    EXPECT_EQ(search.GetReadCount(), 3);
    EXPECT_EQ(titles("changed"), std::vector<std::string>{"B2"});
}

TEST(WindowFactoryTest, TheTuningWindowsAreLinkedInByClassName)
{
    for (const char* name : {"CQvxGuiSetupFilters", "CQvxGuiMoveBuilderDlg", "CQvxGuiSetupServoTuningDlg",
                             "CQvxGuiSetupAutoManualTuningDlg"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
}
