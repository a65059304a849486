// Private to the window layer: one line of text laid out in a face opened at
// one size, measured and drawn as the painter measures and draws it in the
// QFont of that face and size, glyph for glyph.
#pragma once

#include <QRawFont>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace kvui {

class FaceText {
public:
    FaceText(const QString& text, const QRawFont& face);
    int Advance() const { return m_advance; }
    int Height() const { return m_height; }
    // The text with its top-left corner at (x, y).
    void Draw(QPainter* painter, int x, int y) const;

    // Whether every character of text has a glyph of the face's own: others
    // take a fallback face the painter finds through the QFont alone.
    static bool Shows(const QRawFont& face, const QString& text);

private:
    QTextLayout m_layout;
    int m_advance = 0;
    int m_ascent = 0;
    int m_height = 0;
};

}  // namespace kvui
