// Alt+letter on a menu bar, handled as Windows users know it: the key opens the
// menu whose title underlines the letter, and when several titles share it each
// press moves on to the next of them. Qt's own shortcut map would call such a
// key ambiguous and keep opening the same menu, so the bar's titles never reach
// it: the filter claims the key before the shortcut map sees it.
//
// A window owned by one with a menu bar (a drive window, a tool window) has none of
// its own, and its Alt+letter is the owner's menu's, as if pressed there. The
// toolkit first offers the key to the window's own controls' mnemonics (a "&Send"
// button); a key press that comes past them is taken here, never typed as text.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <vector>

#include "MenuBarMnemonicFilter.h"
#include "WndImpl.h"

namespace kvui {
namespace {

QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return text[i + 1].toUpper();
        ++i;  // "&&" is a plain ampersand
    }
    return {};
}

QChar KeyLetter(const QKeyEvent* key)
{
    if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return QChar('A' + (key->key() - Qt::Key_A));
    if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
        return QChar('0' + (key->key() - Qt::Key_0));
    return {};
}

class MenuBarMnemonicFilter : public QObject {
public:
    void Add(QMenuBar* bar) { m_bars.emplace_back(bar); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress &&
            event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt going down on the way to Alt+letter would close the open menu before the
        // letter could move on from it.
        if (key->key() == Qt::Key_Alt && qobject_cast<QMenu*>(receiver) && BarFor(static_cast<QWidget*>(receiver)))
            return true;
        if (event->type() == QEvent::KeyRelease)
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const QChar letter = KeyLetter(key);
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (mods != Qt::AltModifier || letter.isNull() || !widget)
            return false;
        QMenuBar* bar = BarFor(widget);
        if (QAction* next = bar ? NextTitle(bar, letter) : nullptr) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                bar->setActiveAction(next);
            return true;
        }
        return event->type() == QEvent::KeyPress && OfferToOwner(widget->window(), letter);
    }

private:
    // The bar of the window that has the key, or of the bar menu whose popup has it.
    QMenuBar* BarFor(QWidget* widget)
    {
        auto* popup = qobject_cast<QMenu*>(widget);
        if (!popup)
            return BarOf(widget->window());
        for (const QPointer<QMenuBar>& bar : LiveBars()) {
            if (!bar->isVisible())
                continue;
            for (QAction* title : bar->actions())
                if (title->menu() == popup)
                    return bar;
        }
        return nullptr;
    }
    QMenuBar* BarOf(const QWidget* window)
    {
        for (const QPointer<QMenuBar>& bar : LiveBars())
            if (bar->isVisible() && bar->window() == window)
                return bar;
        return nullptr;
    }
    const std::vector<QPointer<QMenuBar>>& LiveBars()
    {
        std::erase_if(m_bars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
        return m_bars;
    }
    // An owned or modal window's Alt+letter opens the owner's menu; under a modal dialog the
    // owner takes no keys, so then nothing opens. Either way the letter is no text.
    bool OfferToOwner(QWidget* window, QChar letter)
    {
        QWidget* const firstOwner = OwnerOf(window);
        if (QApplication::activePopupWidget() || (!firstOwner && !window->isModal()))
            return false;
        QMenuBar* bar = nullptr;
        for (QWidget* owner = firstOwner; owner && !bar; owner = OwnerOf(owner))
            bar = BarOf(owner);
        QWidget* modal = QApplication::activeModalWidget();
        const bool blocked = !bar || !bar->window()->isEnabled() || (modal && modal != bar->window());
        if (QAction* next = blocked ? nullptr : NextTitle(bar, letter))
            bar->setActiveAction(next);
        return true;
    }
    // The window a top-level window belongs to: its parent's, or the one the layer gave it.
    static QWidget* OwnerOf(const QWidget* window)
    {
        if (QWidget* parent = window->parentWidget())
            return parent->window();
        const CWndImpl* impl = CWndImpl::Of(window);
        return impl && impl->owner ? impl->owner->window() : nullptr;
    }
    // The first title with the letter after the one open now, wrapping round.
    static QAction* NextTitle(QMenuBar* bar, QChar letter)
    {
        std::vector<QAction*> sharing;
        for (QAction* title : bar->actions())
            if (title->isVisible() && title->isEnabled() && MnemonicOf(title->text()) == letter)
                sharing.push_back(title);
        if (sharing.empty())
            return nullptr;
        for (size_t i = 0; i < sharing.size(); ++i)
            if (sharing[i] == bar->activeAction())
                return sharing[(i + 1) % sharing.size()];
        return sharing.front();
    }
    std::vector<QPointer<QMenuBar>> m_bars;
};

}  // namespace

void HandleMenuBarMnemonics(QMenuBar* bar)
{
    static MenuBarMnemonicFilter* filter = [] {
        auto* made = new MenuBarMnemonicFilter;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    filter->Add(bar);
}

}  // namespace kvui
