#include "platform/widgets/TBevel.h"

#include <QPainter>

TBevel::TBevel(QWidget *parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::setShape(Shape shape)
{
    m_shape = shape;
    update();
}

void TBevel::paintEvent(QPaintEvent *)
{
    if (m_shape == Shape::Spacer)
        return;
    QPainter painter(this);
    // Sunken: the dark edge first, the light one inside it.
    const QColor first = palette().color(QPalette::Dark);
    const QColor second = palette().color(QPalette::Light);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    auto line = [&](QPoint a, QPoint b, QPoint offset) {
        painter.setPen(first);
        painter.drawLine(a, b);
        painter.setPen(second);
        painter.drawLine(a + offset, b + offset);
    };
    switch (m_shape) {
    case Shape::TopLine:
        line(r.topLeft(), r.topRight(), QPoint(0, 1));
        break;
    case Shape::BottomLine:
        line(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), QPoint(0, 1));
        break;
    case Shape::LeftLine:
        line(r.topLeft(), r.bottomLeft(), QPoint(1, 0));
        break;
    case Shape::RightLine:
        line(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), QPoint(1, 0));
        break;
    case Shape::Box:
        painter.setPen(first);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(second);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        break;
    case Shape::Frame:
        painter.setPen(first);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(second);
        painter.drawRect(r.adjusted(1, 1, 0, 0));
        break;
    case Shape::Spacer:
        break;
    }
}
