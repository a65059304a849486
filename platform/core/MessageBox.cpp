/*
 * Sends every engine message box either to an installed handler or to a scripted answerer that
 * needs no user. The handler, the poster, the queued answers and the log are file-level state
 * behind one mutex: setters replace a function under the lock, and callers copy it out under the
 * lock and call it after releasing it. The scripted path takes queued answers in order, then falls
 * back to the default button, and logs each box.
 */
#include "MessageBox.h"

#include <deque>
#include <mutex>

#include "DebugLog.h"

namespace {
std::mutex g_mutex;
MessageBoxHandler g_handler;
MessageBoxPoster g_poster;
std::deque<int> g_queuedAnswers;
std::vector<CString> g_log;

}  // namespace

int AfxScriptedMessageBox(const char* text, const char* /*caption*/, UINT type, UINT /*helpId*/)
{
    int answer;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        if (!g_queuedAnswers.empty()) {
            answer = g_queuedAnswers.front();
            g_queuedAnswers.pop_front();
        } else {
            answer = AfxDefaultButtonAnswer(type);
        }
        g_log.push_back(CString("MSGBOX:") + (text ? text : ""));
    }
    AfxDebugLog("MSGBOX:%s", text ? text : "");
    return answer;
}

// Rows are box kinds, columns default buttons. Example: MB_YESNO | MB_DEFBUTTON2 (0x104) gives
// kind 4 and button 1, so IDNO. A kind past the table or a fourth default button answers IDOK.
int AfxDefaultButtonAnswer(UINT type)
{
    static const int kButtons[][3] = {{IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},
                                      {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    const UINT kind = type & MB_TYPEMASK;
    const UINT button = ((type & MB_DEFMASK) >> 8) & 3;
    if (kind >= _countof(kButtons) || button > 2)
        return IDOK;
    return kButtons[kind][button];
}

void AfxSetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_handler = std::move(handler);
}

int AfxEngineMessageBox(const char* text, const char* caption, UINT type, UINT helpId)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        handler = g_handler;
    }
    // The handler runs with the lock released, so it can set handlers or queue answers without
    // blocking on the non-recursive mutex.
    if (handler)
        return handler(text, caption, type, helpId);
    return AfxScriptedMessageBox(text, caption, type, helpId);
}

void AfxQueueScriptedAnswer(int answer)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_queuedAnswers.push_back(answer);
}

void AfxDropScriptedAnswers()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_queuedAnswers.clear();
}

std::vector<CString> AfxTakeScriptedMessageLog()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    std::vector<CString> taken;
    taken.swap(g_log);
    return taken;
}

void AfxSetMessageBoxPoster(MessageBoxPoster poster)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_poster = std::move(poster);
}

void AfxPostEngineMessageBox(const char* text, const char* caption, UINT type)
{
    // Only the button bits change: MB_YESNO | MB_ICONWARNING (0x34) becomes 0x30.
    type = (type & ~MB_TYPEMASK) | MB_OK;
    MessageBoxPoster poster;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        poster = g_poster;
    }
    if (poster)
        poster(text, caption, type);
    else
        AfxScriptedMessageBox(text, caption, type, 0);
}
