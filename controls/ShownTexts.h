// CShownTexts: the texts a window alone writes into its controls, as it last
// set them. A window that refreshes its labels at every tick sets a text only
// when it changed, without reading the control's text back each time.
#pragma once

#include <map>

#include "platform/core/String.h"

class CWnd;

class CShownTexts {
public:
    // Sets the text of parent's control id unless it is the one last set there.
    void Set(CWnd& parent, int id, const CString& text);
    // New controls show their template's texts: nothing is known to be shown.
    void Forget() { m_shown.clear(); }

private:
    std::map<int, CString> m_shown;
};
