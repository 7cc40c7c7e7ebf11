/*
 * Paints the command pictures in code when they are asked for. Each public method hands a lambda
 * of painter calls to drawn(), which prepares a transparent 16 by 16 pixmap, runs the lambda on it
 * and passes the result through Glyphs::twoStates. Nothing is cached here, so each call paints
 * anew, and like any QPixmap work it needs a running GUI application.
 */
#include "services/dadosgerrel/ReportFormGlyphs.h"

#include "services/vrx/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

QPixmap drawn(const std::function<void(QPainter &)> &draw)
{
    QPixmap picture(16, 16);
    // A new QPixmap has undefined pixels, so the fill must come before the first stroke.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the pixmap before it is read; its destructor would run only after
    // the return value was built.
    painter.end();
    return Glyphs::twoStates(picture);
}

const QColor ink(40, 40, 40);

} // namespace

QPixmap ReportFormGlyphs::print()
{
    return drawn([](QPainter &p) {
        p.setPen(ink);
        p.setBrush(Qt::white);
        // Half coordinates keep a one-pixel outline sharp: an edge at 4.5 fills pixel 4, while an
        // edge at 4 would smear over pixels 3 and 4.
        p.drawRect(QRectF(4.5, 1.5, 7, 5)); // paper in
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1); // body
        p.setBrush(Qt::white);
        // Painted after the body, so that the sheet covers the body's lower edge at 12.5.
        p.drawRect(QRectF(4.5, 10.5, 7, 4)); // paper out
        p.setPen(QColor(0, 160, 0));
        p.drawPoint(QPointF(12.5, 8.5));
    });
}

QPixmap ReportFormGlyphs::preview()
{
    return drawn([](QPainter &p) {
        p.setPen(ink);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 0.5, 9, 12));
        p.setPen(QColor(120, 120, 120));
        for (int y = 3; y <= 9; y += 2)
            p.drawLine(QPointF(3, y + 0.5), QPointF(9, y + 0.5));
        p.setPen(QPen(QColor(30, 60, 160), 1.5));
        p.setBrush(QColor(200, 220, 255, 180));
        p.drawEllipse(QPointF(9.5, 9.5), 3.2, 3.2);
        p.drawLine(QPointF(11.8, 11.8), QPointF(15, 15));
    });
}

QPixmap ReportFormGlyphs::saveAs()
{
    return drawn([](QPainter &p) {
        p.setPen(ink);
        p.setBrush(QColor(40, 80, 170));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 5));
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
    });
}

QPixmap ReportFormGlyphs::editReport()
{
    return drawn([](QPainter &p) {
        p.setPen(ink);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 0.5, 9, 13));
        QPainterPath pencil;
        pencil.moveTo(6, 14);
        pencil.lineTo(7, 11);
        pencil.lineTo(14, 4);
        pencil.lineTo(15.5, 5.5);
        pencil.lineTo(8.5, 12.5);
        pencil.closeSubpath();
        p.setBrush(QColor(230, 170, 30));
        p.drawPath(pencil);
    });
}

QPixmap ReportFormGlyphs::cancel()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(190, 30, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QPixmap ReportFormGlyphs::help()
{
    return drawn([](QPainter &p) {
        p.setPen(ink);
        p.setBrush(QColor(255, 230, 90));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = p.font();
        font.setBold(true);
        // A size in pixels keeps the mark inside the 16-pixel picture whatever the screen's DPI.
        font.setPixelSize(11);
        p.setFont(font);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    });
}
