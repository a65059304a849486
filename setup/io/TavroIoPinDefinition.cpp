#include "setup/io/TavroIoPinDefinition.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <numeric>

namespace {

constexpr int kMaxRange = 255;  // function numbers are one byte on the drive

}  // namespace

unsigned int StateWordBit(int number) { return number >= 0 && number < 32 ? 1u << number : 0u; }

CString CTavroIoPinDefinition::GetStateText(int level) const
{
    switch (m_levelStyle) {
    case 1: return level ? "HIGH" : "LOW";
    case 2: return level ? "ON" : "OFF";
    default: return "<ERROR>";
    }
}

CString CTavroIoPinDefinition::GetLabelsText() const
{
    CString text;
    for (const CString& label : m_labels) {
        if (!text.IsEmpty())
            text += ",";
        text += label;
    }
    return text;
}

int CTavroIoPinDefinition::Parse(const CString& text)
{
    m_labels.RemoveAll();
    m_allowedFunctions.clear();
    m_name.Empty();
    m_number = 0;
    int index = 0;
    int start = 0;
    // Fields of a comma list; a run of commas is one separator.
    for (CString raw = text.Tokenize(",", start); start >= 0; raw = text.Tokenize(",", start)) {
        if (index == 0) {
            m_name = raw;
        } else if (index == 1) {
            m_number = std::atoi(raw);
        } else {
            CString& field = raw.Trim();
            const char first = field.IsEmpty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(field.GetAt(0))));
            const int dash = field.Find('-');
            if (first == 'A') {
                m_levelStyle = std::atoi(field.Mid(1));
            } else if (first == 'P') {
                m_labels.AddTail(field.Mid(1));
            } else if (dash >= 0) {
                // Read as long, not int: a bound too large for an int must not wrap to a negative start.
                const long from = std::strtol(field.Left(dash), nullptr, 10);
                const long to = std::strtol(field.Mid(dash + 1), nullptr, 10);
                // A range beyond one byte's function numbers is cut there, so a typo cannot loop for ever.
                const long low = std::max(from, 0L);
                const long high = std::min(to, static_cast<long>(kMaxRange));
                if (low <= high) {
                    const size_t at = m_allowedFunctions.size();
                    m_allowedFunctions.resize(at + static_cast<size_t>(high - low + 1));
                    std::iota(m_allowedFunctions.begin() + static_cast<long>(at), m_allowedFunctions.end(),
                              static_cast<int>(low));
                }
            } else if (!field.IsEmpty()) {
                m_allowedFunctions.push_back(std::atoi(field));
            }
        }
        ++index;
    }
    return 1;
}
