/*
 * Maps a dialog id to a help topic number through a fixed table, honouring a help-context
 * override. It also supplies the help folder path and the table's dialog ids. An id not found in
 * the table gives kDefaultHelpTopic.
 */
#include "HelpTopics.h"

#include "AppPaths.h"
#include "platform/ui/HelpContext.h"

namespace {
struct TopicEntry {
    WORD dialog;
    int topic;
};

// Dialog ids are searched in table order and the first match wins; several dialogs may share one
// topic.
constexpr TopicEntry kTopics[] = {
    {105, 0}, {110, 1724}, {123, 1672}, {150, 1672}, {130, 1715}, {131, 1716}, {135, 1674}, {138, 1667},
    {142, 1673}, {143, 1662}, {144, 1713}, {147, 1670}, {179, 1689}, {180, 1706}, {370, 1751}, {372, 1749},
    {392, 1738}, {288, 1666}, {293, 1684}, {311, 1709}, {315, 1661}, {316, 1679}, {317, 1702}, {318, 1680},
    {320, 1675}, {321, 1669}, {322, 1671}, {323, 1668}, {324, 1703}, {326, 1704}, {327, 1660}, {328, 1766},
    {330, 1718}, {331, 1692}, {336, 1740}, {338, 1726}, {339, 1728}, {341, 1756}, {342, 1741}, {343, 1745},
    {344, 1744}, {345, 1743}, {349, 1739}, {350, 1737}, {360, 1735}, {361, 1770}, {362, 1733}, {363, 1771},
    {365, 1742}, {371, 1748}, {375, 1750}, {127, 1768}, {357, 1765}, {377, 1763}, {388, 1764}, {390, 1755},
    {400, 1757}, {403, 1769}, {414, 1772}, {346, 1661}, {347, 1661}, {348, 1661}, {900, 1661}, {901, 1661},
    {378, 1763}, {379, 1763}, {380, 1673}, {404, 1769}, {407, 1771}, {411, 1769}, {358, 1770}, {364, 1771},
    {355, 1775}, {305, 1776}, {313, 1777}, {399, 1778}, {410, 1779}, {413, 1780}, {401, 1781}, {314, 1782},
};
}  // namespace

int MapHelpTopic(WORD id)
{
    // Any override other than -1 replaces the id. An id with its top bit set is read as a negative
    // SHORT and its magnitude is returned directly as the topic, e.g. an override of -5 arrives as
    // 0xFFFB and yields 5.
    const SHORT override = AfxGetHelpContextOverride();
    if (override != -1)
        id = static_cast<WORD>(override);
    if (id & 0x8000)
        return -static_cast<int>(static_cast<SHORT>(id));
    for (const TopicEntry& entry : kTopics)
        if (entry.dialog == id)
            return entry.topic;
    return kDefaultHelpTopic;
}

CString GetHelpFilePath() { return AfxGetAppPaths().programFolder + "KVHelp21/"; }

const WORD* HelpTableDialogIds(int& count)
{
    // The array is static so the returned pointer stays valid after the call; it is refilled with
    // the same values on every call.
    static WORD ids[std::size(kTopics)];
    for (size_t i = 0; i < std::size(kTopics); ++i)
        ids[i] = kTopics[i].dialog;
    count = static_cast<int>(std::size(kTopics));
    return ids;
}
