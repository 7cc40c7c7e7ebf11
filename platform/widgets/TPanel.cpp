#include "platform/widgets/TPanel.h"

#include <QPainter>

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    // QFrame reserves no border of its own, so the bevels take nothing off contentsRect() and
    // children may cover them.
    setFrameShape(QFrame::NoFrame);
}

void TPanel::SetBevelOuter(Bevel bevel)
{
    m_outer = bevel;
    update();
}

void TPanel::SetBevelInner(Bevel bevel)
{
    m_inner = bevel;
    update();
}

void TPanel::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::SetShowCaption(bool show)
{
    m_showCaption = show;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect inner = drawBevel(painter, rect(), m_outer);
    inner = drawBevel(painter, inner, m_inner);
    if (m_showCaption && !m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inner, Qt::AlignCenter, m_caption);
    }
}

// Draws one bevel inside `rect` and returns the rectangle inside it.
QRect TPanel::drawBevel(QPainter &painter, QRect rect, Bevel bevel) const
{
    if (bevel == Bevel::None)
        return rect;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor topLeft = bevel == Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == Bevel::Raised ? dark : light;
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    return rect.adjusted(1, 1, -1, -1);
}
