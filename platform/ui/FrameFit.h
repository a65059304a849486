// Where a top-level window opens so that the desktop's frame round it, title bar included, lies
// wholly on the work area: the window layer applies it to every top-level window it shows.
#pragma once

#include "platform/ui/UiTypes.h"

// The client rectangle `client` moved so that it, grown by `frame` (the thickness of the desktop's
// frame on each side: its left, top, right and bottom members), lies inside `work`. A frame
// larger than the work area keeps its top left on it, so the title bar can always be reached; a
// window that may be sized (`sizable`) is made smaller instead, down to what the work area holds.
RECT FitFrameInWorkArea(const RECT& client, const RECT& frame, const RECT& work, bool sizable);
