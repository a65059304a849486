#include "FaceText.h"

#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace kvui {

FaceText::FaceText(const QString& text, const QRawFont& face) : m_layout(text)
{
    m_layout.setRawFont(face);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setLineWidth(1 << 20);
    m_layout.endLayout();
    // Rounded as QFontMetrics rounds its engine's figures.
    m_advance = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
    m_ascent = qRound(face.ascent());
    m_height = m_ascent + qRound(face.descent());
}

void FaceText::Draw(QPainter* painter, int x, int y) const
{
    const QTextLine line = m_layout.lineAt(0);
    // The baseline a whole number of pixels below the top, where the painter puts it.
    if (line.isValid())
        line.draw(painter, QPointF(x, y + m_ascent - line.ascent()));
}

bool FaceText::Shows(const QRawFont& face, const QString& text)
{
    if (!face.isValid())
        return false;
    for (const QChar ch : text)
        if (ch.isSurrogate() || !face.supportsCharacter(ch))
            return false;
    return true;
}

}  // namespace kvui
