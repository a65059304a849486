/*
 * Shows help pages in a read-only QTextBrowser that fills the control's host widget. Link
 * following is turned off, so every click comes back through OnLinkClicked. A filter on the
 * viewport records the anchor under the mouse, so clicks and hovers report the href as the page
 * writes it rather than as QUrl normalises it. OnLinkClicked resolves a relative path against the
 * current page's folder and passes it to Navigate, which asks the owner's OnBeforeNavigate before
 * Show loads the page. Show, ShowHtml and GoBack load at once and then report progress, title and
 * location to the owner's events; the kvtest helpers drive the same link paths without a mouse.
 */
#include "BrowserCtrl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "WndImpl.h"

namespace {
// Keeps the page filling its host window.
class FillHost : public QObject {
public:
    // The filter is parented to the page view, so it is destroyed with it; it watches the host's
    // resizes.
    FillHost(QWidget* host, QWidget* child) : QObject(child), m_child(child) { host->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_child->setGeometry(static_cast<QWidget*>(watched)->rect());
        // Returning false lets the host still handle its own resize event.
        return false;
    }

private:
    QWidget* m_child;
};

// Remembers the raw target of the link under the mouse, before QUrl normalises it.
class LinkUnderMouse : public QObject {
public:
    // The filter writes into the Impl's string through the reference, on every press, release and
    // move over the viewport.
    LinkUnderMouse(QTextBrowser* view, QString& href) : QObject(view), m_view(view), m_href(href)
    {
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // All three mouse events refresh the string, so when anchorClicked or highlighted fires it
        // holds the anchor at the latest mouse position, or empty over plain text.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseMove)
            m_href = m_view->anchorAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }

private:
    QTextBrowser* m_view;
    QString& m_href;
};

// A scheme of two letters or more ("KVCLI:", "http:"), not a drive letter.
bool HasScheme(const QString& url)
{
    // A letter and at least one more character must come before the colon, so "C:/x" does not
    // match while "http:" does.
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    return scheme.match(url).hasMatch();
}

QUrl ToUrl(const CString& text)
{
    QString url = kvui::ToQ(text);
    // Text already in URL form is taken as it is; anything else is treated as a local path.
    if (url.startsWith("file:") || url.contains("://"))
        return QUrl(url);
    // A local path as Windows pages write it: backslashes, and a query the file does not take.
    url.replace('\\', '/');
    // The query is looked for only before the '#'; for example "help\a.htm?x=1#top" gives the path
    // "help/a.htm" with the fragment "top".
    const int hash = url.indexOf('#');
    const QString fragment = hash < 0 ? QString() : url.mid(hash + 1);
    QString path = hash < 0 ? url : url.left(hash);
    const int query = path.indexOf('?');
    if (query >= 0)
        path = path.left(query);
    QUrl result = QUrl::fromLocalFile(path);
    if (hash >= 0)
        result.setFragment(fragment);
    return result;
}

constexpr int kProgressMax = 100;

// What is shown in place of a page this control cannot show.
QString NotShownPage(const QString& url)
{
    return QString("<html><head><title>Page not shown</title></head><body><p>This window shows the program's own "
                   "pages only; scripts, frames, forms and remote pages are not shown.</p><p>%1</p></body></html>")
        .arg(url.toHtmlEscaped());
}
}  // namespace

struct CBrowserCtrl::Impl {
    QPointer<QTextBrowser> view;
    QString hrefUnderMouse;
};

CBrowserCtrl::~CBrowserCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_browser;
}

BOOL CBrowserCtrl::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    QWidget* host = GetImpl()->widget;
    m_browser = new Impl;
    auto* view = new QTextBrowser(host);
    // With this off, a clicked link does not load by itself but reaches OnLinkClicked, and through
    // it the owner's OnBeforeNavigate.
    view->setOpenLinks(false);
    view->setGeometry(host->rect());
    new FillHost(host, view);
    new LinkUnderMouse(view, m_browser->hrefUnderMouse);
    QObject::connect(view, &QTextBrowser::anchorClicked, view, [this](const QUrl& url) {
        // The href recorded under the mouse wins; the URL's own text is used only when no anchor
        // was recorded.
        const QString written = m_browser->hrefUnderMouse.isEmpty() ? url.toString() : m_browser->hrefUnderMouse;
        OnLinkClicked(kvui::FromQ(written));
    });
    QObject::connect(view, &QTextBrowser::highlighted, view, [this](const QUrl& url) {
        // An empty URL means the mouse left the link, so it is passed on empty even if an older
        // href is still recorded.
        const QString written = url.isEmpty() || m_browser->hrefUnderMouse.isEmpty() ? url.toString()
                                                                                      : m_browser->hrefUnderMouse;
        OnLinkHovered(kvui::FromQ(written));
    });
    view->show();
    // This is stored last; every other member checks it before use.
    m_browser->view = view;
    return TRUE;
}

void CBrowserCtrl::OnLinkClicked(const CString& url)
{
    if (!m_browser || !m_browser->view)
        return;
    // A link with a scheme goes on as written; a path is relative to the page that holds it.
    const QString written = kvui::ToQ(url);
    const QUrl source = m_browser->view->source();
    // Example: on the page /doc/help/a.htm, "b.htm#x" becomes "/doc/help/b.htm#x", while
    // "KVCLI:run" and "/abs/c.htm" go on unchanged.
    if (HasScheme(written) || !source.isLocalFile() || written.startsWith('/')) {
        Navigate(url);
        return;
    }
    const QString folder = QFileInfo(source.toLocalFile()).path();
    Navigate(kvui::FromQ(folder + "/" + written));
}

void CBrowserCtrl::OnLinkHovered(const CString& url)
{
    if (m_events)
        m_events->OnStatusTextChange(url);
}

BOOL CBrowserCtrl::Navigate(const char* url)
{
    if (!m_browser || !m_browser->view || !url)
        return FALSE;
    BOOL cancel = FALSE;
    // The owner sees the URL as given, before Show turns it into a file URL.
    if (m_events)
        m_events->OnBeforeNavigate(url, &cancel);
    if (cancel)
        return FALSE;
    return Show(url);
}

BOOL CBrowserCtrl::Show(const CString& url)
{
    // The page loads at once: progress is its start and its end.
    if (m_events)
        m_events->OnProgressChange(0, kProgressMax);
    const QString written = kvui::ToQ(url);
    if (written.compare("about:blank", Qt::CaseInsensitive) == 0) {
        // Clearing the source as well leaves GetLocationURL empty.
        m_browser->view->setSource(QUrl());
        m_browser->view->clear();
    } else if (HasScheme(written) && !written.startsWith("file:", Qt::CaseInsensitive)) {
        // Any other scheme gets a placeholder page naming the escaped URL instead of being loaded.
        m_browser->view->setHtml(NotShownPage(written));
    } else {
        const QUrl target = ToUrl(url);
        // A missing local file still closes the progress it opened, but no title or completion is
        // reported and the current page stays.
        if (target.isLocalFile() && !QFileInfo(target.toLocalFile()).isFile()) {
            if (m_events)
                m_events->OnProgressChange(kProgressMax, kProgressMax);
            return FALSE;
        }
        // The title and location read below already belong to the new page, since it loads here.
        m_browser->view->setSource(target);
    }
    // The page is complete once its title is known.
    if (m_events) {
        m_events->OnProgressChange(kProgressMax, kProgressMax);
        m_events->OnTitleChange(GetTitle());
        m_events->OnDocumentComplete(GetLocationURL());
    }
    return TRUE;
}

BOOL CBrowserCtrl::ShowHtml(const CString& html)
{
    if (!m_browser || !m_browser->view)
        return FALSE;
    if (m_events)
        m_events->OnProgressChange(0, kProgressMax);
    // The source is cleared first, so GetLocationURL reports no file and OnLinkClicked does not
    // resolve links against the previous page.
    m_browser->view->setSource(QUrl());
    m_browser->view->setHtml(kvui::ToQ(html));
    if (m_events) {
        m_events->OnProgressChange(kProgressMax, kProgressMax);
        m_events->OnTitleChange(GetTitle());
        m_events->OnDocumentComplete(GetLocationURL());
    }
    return TRUE;
}

BOOL CBrowserCtrl::GoBack()
{
    if (!m_browser || !m_browser->view || !m_browser->view->isBackwardAvailable())
        return FALSE;
    if (m_events)
        m_events->OnProgressChange(0, kProgressMax);
    m_browser->view->backward();
    if (m_events) {
        m_events->OnProgressChange(kProgressMax, kProgressMax);
        // Unlike Show, completion is reported before the title here.
        m_events->OnDocumentComplete(GetLocationURL());
        m_events->OnTitleChange(GetTitle());
    }
    return TRUE;
}

CString CBrowserCtrl::GetLocationURL() const
{
    return m_browser && m_browser->view ? kvui::FromQ(m_browser->view->source().toString()) : CString();
}

CString CBrowserCtrl::GetTitle() const
{
    return m_browser && m_browser->view ? kvui::FromQ(m_browser->view->documentTitle()) : CString();
}

CString CBrowserCtrl::GetDocumentText() const
{
    return m_browser && m_browser->view ? kvui::FromQ(m_browser->view->toPlainText()) : CString();
}

namespace kvtest {
BOOL ClickBrowserLink(CBrowserCtrl& browser, const char* href)
{
    CWndImpl* impl = browser.GetImpl();
    auto* view = impl && impl->widget ? impl->widget->findChild<QTextBrowser*>() : nullptr;
    // The href must appear, escaped, as an attribute in the page's HTML, so only a link the page
    // holds can be clicked.
    if (!view || !view->toHtml().contains(QString("href=\"%1\"").arg(kvui::ToQ(href).toHtmlEscaped())))
        return FALSE;
    browser.OnLinkClicked(href);  // as written in the page, as a mouse click gives it
    return TRUE;
}

BOOL HoverBrowserLink(CBrowserCtrl& browser, const char* href)
{
    CWndImpl* impl = browser.GetImpl();
    auto* view = impl && impl->widget ? impl->widget->findChild<QTextBrowser*>() : nullptr;
    const QString target = kvui::ToQ(href);
    // An empty href skips the search and reports leaving the link.
    if (!view || (!target.isEmpty() && !view->toHtml().contains(QString("href=\"%1\"").arg(target.toHtmlEscaped()))))
        return FALSE;
    browser.OnLinkHovered(href);
    return TRUE;
}
}  // namespace kvtest
