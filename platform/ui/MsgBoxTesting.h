// For window tests: where a real (not scripted) message box came up, and whose it was.
#pragma once

#include "Rect.h"
#include "Wnd.h"

#include <vector>

namespace kvtest {
struct ShownBox {
    CRect where;           // screen pixels, frame included
    CWnd* owner = nullptr;  // the window the box belongs to (null: none)
    bool minMaxButtons = false;
    CString caption;
};
// The next box shown is answered with `answer` (IDYES ...) as soon as it is up,
// and described in `shown`.
void AnswerNextShownBox(int answer, ShownBox* shown);
// The next boxes shown are answered in turn, each after it has been up for
// `afterMs` (the program running meanwhile), as a user reading them would;
// the text of each is added to `texts`.
void AnswerShownBoxesLate(std::vector<int> answers, int afterMs, std::vector<CString>* texts);
// The next box raised on the GUI thread is the test's own (a screenshot's "exported"
// notice), not one of the program's under test: it is answered with its default button,
// takes no queued answer, and is neither logged nor counted (AfxGetMessageBoxSerial).
// False takes back one that no box took.
void PutNextBoxAside(bool aside);
}  // namespace kvtest
