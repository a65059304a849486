/*
 * Turns the toolkit's drag and drop into a WM_DROPFILES message for a window. DragAcceptFiles
 * installs a DropFilter on the window's widget, or removes it, and sets whether the widget accepts
 * drops. The filter accepts a drag only when it carries local files. On a drop it builds a
 * DropFilesData of the paths and sends its address as WPARAM. The handler reads the paths through
 * DragQueryFile and calls DragFinish, and kvtest::DropFiles plays a drop through the same path.
 */
#include "DropFiles.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstring>
#include <memory>

#include "WndImpl.h"

// The block a drop handle points at. The filter creates it and frees it, so it lives only while
// WM_DROPFILES is being handled.
struct DropFilesData {
    std::vector<CString> paths;
    bool finished = false;
};

namespace {

constexpr const char* kAcceptProperty = "kvAcceptsFiles";

// Non-local URLs are skipped, and a null mime or one without URLs gives an empty list.
std::vector<CString> LocalFiles(const QMimeData* mime)
{
    std::vector<CString> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // A file manager sends the name's bytes percent-encoded: decoded as bytes, a name that is not
    // UTF-8 stays the name on disk rather than the toolkit's reading of it.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.emplace_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    return paths;
}

// Turns the toolkit's drag and drop into the message, on the window's own widget.
class DropFilter : public QObject {
public:
    DropFilter(CWnd* wnd, QObject* parent) : QObject(parent), m_wnd(wnd) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            // Without local files the event is passed on unaccepted, so the drag shows as refused.
            if (LocalFiles(drag->mimeData()).empty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        if (event->type() != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        // The unique_ptr frees the paths when the filter returns, so a handler must not keep the
        // HDROP past its message.
        auto data = std::make_unique<DropFilesData>();
        data->paths = LocalFiles(drop->mimeData());
        if (data->paths.empty())
            return false;
        drop->acceptProposedAction();
        m_wnd->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(data.get()), 0);
        return true;
    }

private:
    CWnd* m_wnd;
};

// Null when the window or its implementation is missing, which makes every caller return early.
QWidget* WidgetOf(CWnd* wnd) { return wnd && wnd->GetImpl() ? wnd->GetImpl()->widget.data() : nullptr; }

}  // namespace

void DragAcceptFiles(CWnd* wnd, BOOL accept)
{
    QWidget* widget = WidgetOf(wnd);
    if (!widget)
        return;
    // The filter is found by its object name among direct children, so calling twice with TRUE
    // installs only one.
    auto* filter = widget->findChild<QObject*>(kAcceptProperty, Qt::FindDirectChildrenOnly);
    if (accept && !filter) {
        filter = new DropFilter(wnd, widget);
        filter->setObjectName(kAcceptProperty);
        widget->installEventFilter(filter);
    } else if (!accept && filter) {
        widget->removeEventFilter(filter);
        // Deleting the child also detaches it from the widget.
        delete filter;
    }
    widget->setAcceptDrops(accept != FALSE);
}

BOOL IsDragAcceptFiles(CWnd* wnd)
{
    QWidget* widget = WidgetOf(wnd);
    return widget && widget->acceptDrops() ? TRUE : FALSE;
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    if (!drop)
        return 0;
    // An index of all ones asks for the count of paths, not for a name.
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size())
        return 0;
    const CString& path = drop->paths[index];
    const UINT length = static_cast<UINT>(path.GetLength());
    // The name is cut to size - 1 bytes plus a terminator, and the bytes copied are returned. For
    // example, a 10-byte path with size 5 copies 4 bytes and returns 4. Without a buffer the full
    // length comes back, so the caller can size one as length + 1.
    if (buffer && size > 0) {
        const UINT copied = std::min(length, size - 1);
        std::memcpy(buffer, path.GetString(), copied);
        buffer[copied] = '\0';
        return copied;
    }
    return length;
}

void DragFinish(HDROP drop)
{
    if (drop)
        drop->finished = true;  // the sender owns the drop and frees it after the message
}

namespace kvtest {

// Sends an enter event and then a drop at the widget's centre. It returns false when the widget
// refuses drops or the enter is not accepted.
bool DropFiles(CWnd* wnd, const std::vector<CString>& paths)
{
    QWidget* widget = WidgetOf(wnd);
    if (!widget)
        return false;
    // As a file manager sends it: a uri-list of the names' bytes, percent-encoded.
    QMimeData mime;
    QByteArray list;
    for (const CString& path : paths)
        list += "file://" + QByteArray(path.GetString(), path.GetLength()).toPercentEncoding("/") + "\r\n";
    mime.setData("text/uri-list", list);
    const QPoint centre = widget->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!widget->acceptDrops() || !enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

}  // namespace kvtest
