/*
 * Shows the program's message boxes as toolkit message boxes, or hands them to the scripted
 * answerer when scripted mode is on or there is no application object. ShowBox builds a box from
 * the type bits (buttons, icon, default button), runs it modally and maps the pressed button back
 * to an ID answer; the kvtest hooks can answer it from a timer once it is up. EngineBox, installed
 * as the engine's handler, shows at once on the GUI thread, while from a worker it posts notices
 * and blocks on questions. The title sits behind a mutex so setting and reading it from different
 * threads do not race.
 */
#include "MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <atomic>
#include <mutex>
#include <utility>

#include "DialogPicture.h"
#include "MsgBoxTesting.h"
#include "WndImpl.h"

namespace {
// Atomic because EngineBox reads it on worker threads as well as the GUI thread.
std::atomic<bool> g_scripted{false};
// Counts each box that gets past the put-aside check in ShowBox, scripted answers included.
std::atomic<unsigned> g_boxSerial{0};
std::mutex g_titleMutex;
CString g_title = "Korvane";
// Test state set by the kvtest functions below and read by ShowBox; plain globals, with no lock of
// their own.
int g_testAnswer = 0;
kvtest::ShownBox* g_testShown = nullptr;
std::vector<int> g_lateAnswers;
int g_lateAfterMs = 0;
std::vector<CString>* g_lateTexts = nullptr;
bool g_nextBoxAside = false;  // the GUI thread's alone

bool OnGuiThread()
{
    // False while no application object exists, so callers treat that case as not being the GUI
    // thread.
    return qApp && QThread::currentThread() == qApp->thread();
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

// Buttons in display order; the order matters because the default-button bits in ShowBox index
// into this list.
std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

int ShowBox(CWnd* owner, const char* text, const char* caption, UINT type, UINT helpId)
{
    // Only honoured on the GUI thread, and cleared here so exactly one box is set aside; it
    // returns before the serial and the scripted log.
    if (g_nextBoxAside && OnGuiThread()) {
        g_nextBoxAside = false;
        return AfxDefaultButtonAnswer(type);
    }
    // Counted before the scripted branch, so scripted answers move the serial too.
    ++g_boxSerial;
    if (g_scripted || !qApp)
        return AfxScriptedMessageBox(text, caption, type, helpId);
    // The owner's top-level window, else whichever window is active (which may be none).
    QWidget* parent = owner && owner->GetImpl() && owner->GetImpl()->widget ? owner->GetImpl()->widget->window()
                                                                              : QApplication::activeWindow();
    // Owned by the asking window, the box stays in front of it and opens centred on it.
    QMessageBox box(parent);
    // No minimise or maximise buttons; the test hook reports whether any crept in.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(kvui::ToQ(caption && *caption ? caption : AfxGetAppTitle().GetString()));
    box.setText(kvui::ToQ(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const auto buttons = ButtonsOf(type);
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    // The MB_DEFMASK bits shifted down by 8 give a button index; an index past the last button
    // falls back to the first, so index 2 on an OK/Cancel box selects OK.
    const size_t defaultIndex = ((type & MB_DEFMASK) >> 8) < buttons.size() ? ((type & MB_DEFMASK) >> 8) : 0;
    box.setDefaultButton(buttons[defaultIndex].button);
    if (g_testShown) {
        // Exchanged so only the next box is described; the zero-delay timer fires once exec has
        // started its loop and the box is up, and with the box as its context it cannot fire after
        // the box is gone.
        kvtest::ShownBox* shown = std::exchange(g_testShown, nullptr);
        const int answer = g_testAnswer;
        QTimer::singleShot(0, &box, [&box, &buttons, shown, answer, parent]() {
            const QRect frame = box.frameGeometry();
            // QRect's right and bottom are inclusive, so one is added for the exclusive CRect
            // edges.
            shown->where = CRect(frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1);
            shown->owner = CWndImpl::WndOf(parent);
            shown->minMaxButtons = box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
            shown->caption = kvui::FromQ(box.windowTitle());
            // An answer matching none of this box's buttons leaves it open for the user.
            for (const auto& b : buttons)
                if (b.result == answer)
                    box.done(b.button);
        });
    }
    // Late answers are used first in, first out, one per box.
    if (!g_lateAnswers.empty()) {
        const int answer = g_lateAnswers.front();
        g_lateAnswers.erase(g_lateAnswers.begin());
        if (g_lateTexts)
            g_lateTexts->push_back(text ? text : "");
        QTimer::singleShot(g_lateAfterMs, &box, [&box, &buttons, answer]() {
            for (const auto& b : buttons)
                if (b.result == answer)
                    box.done(b.button);
        });
    }
    kvui::PictureIfAsked(box);
    // exec returns the StandardButton value passed to done() or pressed.
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& b : buttons)
        if (b.button == chosen)
            return b.result;
    // Closed without a button: Cancel where there is one, else the only answer.
    for (const auto& b : buttons)
        if (b.result == IDCANCEL)
            return IDCANCEL;
    // A box with several buttons but no Cancel, such as Yes/No, still answers IDCANCEL when
    // closed.
    return buttons.size() == 1 ? buttons[0].result : IDCANCEL;
}

// Queued from the GUI thread too: its caller may be amid a window's destruction, where a box's
// own message loop would run the program's timers and messages against that window.
void QueueBox(const char* text, const char* caption, UINT type, UINT helpId)
{
    // The scripted answer is dropped: a queued box has no caller waiting for it.
    if (g_scripted || !qApp) {
        AfxScriptedMessageBox(text, caption, type, helpId);
        return;
    }
    // Copied because the caller's pointers need not live until the queued call runs.
    const std::string message(text ? text : "");
    const std::string title(caption ? caption : "");
    QMetaObject::invokeMethod(qApp, [message, title, type, helpId]() {
        ShowBox(nullptr, message.c_str(), title.c_str(), type, helpId);
    }, Qt::QueuedConnection);
}

int EngineBox(const char* text, const char* caption, UINT type, UINT helpId)
{
    if (g_scripted || !qApp)
        return AfxScriptedMessageBox(text, caption, type, helpId);
    if (OnGuiThread())
        return ShowBox(nullptr, text, caption, type, helpId);
    // Only a plain OK box is posted; any box with a choice makes the worker wait.
    if ((type & MB_TYPEMASK) == MB_OK) {
        // A notice: the worker goes on; the box shows on the GUI thread.
        QueueBox(text, caption, type, helpId);
        return IDOK;
    }
    const std::string message(text ? text : "");
    const std::string title(caption ? caption : "");
    // Stays IDCANCEL if the queued call never runs.
    int answer = IDCANCEL;
    // The worker blocks until the GUI thread has run the lambda, which is what lets it capture the
    // locals by reference.
    QMetaObject::invokeMethod(qApp, [&]() { answer = ShowBox(nullptr, message.c_str(), title.c_str(), type, helpId); },
                              Qt::BlockingQueuedConnection);
    return answer;
}

void PostEngineBox(const char* text, const char* caption, UINT type) { QueueBox(text, caption, type, 0); }
}  // namespace

// No owner and no caption: the box is parented to the active window and titled with the program's
// title.
int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) { return ShowBox(nullptr, text, nullptr, type, helpId); }

int AfxWndMessageBox(CWnd* owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return ShowBox(owner, text, caption, type, 0);
}

void kvtest::AnswerNextShownBox(int answer, ShownBox* shown)
{
    g_testAnswer = answer;
    g_testShown = shown;
}

// Replaces any answers still left from an earlier call.
void kvtest::AnswerShownBoxesLate(std::vector<int> answers, int afterMs, std::vector<CString>* texts)
{
    g_lateAnswers = std::move(answers);
    g_lateAfterMs = afterMs;
    g_lateTexts = texts;
}

void kvtest::PutNextBoxAside(bool aside) { g_nextBoxAside = aside; }

unsigned AfxGetMessageBoxSerial() { return g_boxSerial.load(); }

void AfxSetScriptedMode(BOOL scripted) { g_scripted = scripted != FALSE; }
BOOL AfxIsScriptedMode() { return g_scripted ? TRUE : FALSE; }

// Engine questions then go through EngineBox and posted notices through PostEngineBox.
void AfxInstallMessageBoxHook()
{
    AfxSetMessageBoxHandler(&EngineBox);
    AfxSetMessageBoxPoster(&PostEngineBox);
}

void AfxRemoveMessageBoxHook()
{
    AfxSetMessageBoxHandler(nullptr);
    AfxSetMessageBoxPoster(nullptr);
}

void AfxSetAppTitle(LPCSTR title)
{
    std::lock_guard<std::mutex> guard(g_titleMutex);
    // A null title becomes empty, so a caption-less box then shows an empty title.
    g_title = title ? title : "";
}

CString AfxGetAppTitle()
{
    std::lock_guard<std::mutex> guard(g_titleMutex);
    return g_title;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) { return AfxWndMessageBox(this, text, caption, type); }
