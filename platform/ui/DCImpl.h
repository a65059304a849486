// Private to the window layer: what a device context draws with.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <memory>
#include <vector>

#include "DC.h"

class QWidget;

struct CDCImpl;

struct CBitmapImpl {
    QImage image;
    std::vector<CDCImpl*> selectedBy;  // contexts drawing on it now
};

struct CDCState {
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    CPen* pen = nullptr;
    CBrush* brush = nullptr;
    CFont* font = nullptr;
    QPoint position;
};

struct CDCImpl {
    std::unique_ptr<QPainter> ownedPainter;
    QPainter* painter = nullptr;   // null: a context that only measures
    CBitmap* bitmap = nullptr;     // selected into a memory context
    QFont baseFont;                // the window's font when no font is selected
    QRect paintPart;               // a paint's context: the part of the window being painted
    CDCState state;
    std::vector<CDCState> saved;
    bool textColorSet = false;
    bool bkColorSet = false;
    int dpi = 96;

    static QPainter* PainterOf(CDC* dc) { return dc && dc->GetImpl() ? dc->GetImpl()->painter : nullptr; }
    QFont CurrentFont() const;
    void BeginOn(QPaintDevice* device);
    void End();
    // Stops drawing on the selected bitmap and lets go of it.
    void ReleaseBitmap();
};

namespace kvui {
QColor ToQColor(COLORREF color);
QFont ToQFont(const LOGFONT& font, int dpi = 96);
// The face ToQFont's font draws its own characters with, or none when the
// font must be drawn as a QFont (underlined, struck out, a picture font).
QRawFont ToQRawFont(const LOGFONT& font);
CString TranslateSymbolText(const LOGFONT& font, const CString& text);
// Runs forget when the application ends, once, if called on its thread: a
// thread's cache of fonts must not outlive the application.
void LetGoWithApplication(void (*forget)());

// While a widget's paint event is handled, the part it repaints: a CPaintDC on
// that widget reports it as its rcPaint, so a window can draw only that part.
// A window that erases its own background has it erased by its first CPaintDC
// (WM_ERASEBKGND), or before the toolkit paints it when it draws none.
class PaintRectScope {
public:
    PaintRectScope(const QWidget* widget, const QRect& rect, bool erase = false);
    ~PaintRectScope();
    PaintRectScope(const PaintRectScope&) = delete;
    PaintRectScope& operator=(const PaintRectScope&) = delete;
    // The rectangle being repainted on `widget`, or its whole area outside its paint event.
    static QRect Of(const QWidget* widget);
    // True once per paint of `widget` whose background is still to be erased.
    static bool TakeErase(const QWidget* widget);
    bool ErasePending() const { return m_erase; }

private:
    static PaintRectScope* Find(const QWidget* widget);

    const QWidget* m_widget;
    QRect m_rect;
    bool m_erase;
    PaintRectScope* m_outer;
};

// Whether a window's background is erased by the window layer (a top-level
// window or dialog, as WM_ERASEBKGND asks) rather than filled by the toolkit
// under every paint. Kept right as the widget becomes or stops being a window.
void UpdateErasesOwnBackground(QWidget* widget, bool erasable);
bool ErasesOwnBackground(const QWidget* widget);
// The default erase: the part painted filled with the window's background.
void FillBackground(QWidget* widget, QPainter* painter);
}  // namespace kvui
