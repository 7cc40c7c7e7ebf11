/*
 * Draws small pictures in code, so no image files are needed. The hand comes from a character map
 * and the calendar from painter calls; each is built once, at its first use, and then shared. The
 * hand is delivered as a double-width strip, normal picture on the left and disabled one on the
 * right, which twoStates makes with the help of greyed; the calendar is a single picture.
 */
#include "services/vrx/Glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace {

// The hand, pixel by pixel: K outline, S skin, W light skin, B cuff, . clear.
const char *const handRows[16] = {
    "................",
    "................",
    "....KKKK........",
    "...KWSSSK.......",
    "KKKKWSSSKKKKKKK.",
    "BBKWSSSSWWWWWWSK",
    "BBKSSSSSKKKKKKK.",
    "BBKSSSSSSSK.....",
    "BBKSSSSKKKK.....",
    "BBKSSSSSSSK.....",
    "BBKSSSSKKKK.....",
    "BBKSSSSSSK......",
    "KKKKKKKKKK......",
    "................",
    "................",
    "................",
};

QColor handColor(char c)
{
    switch (c) {
    case 'K':
        return QColor(0, 0, 0);
    case 'S':
        return QColor(240, 190, 130);
    case 'W':
        return QColor(255, 228, 196);
    case 'B':
        return QColor(32, 80, 192);
    default:
        // The dots of the map land here, as would any letter without a colour.
        return Qt::transparent;
    }
}

QImage drawHand()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, handColor(handRows[y][x]));
    }
    return image;
}

QImage drawCalendar()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    // A one-pixel pen adds a pixel to each dimension: the frame covers columns 0 to 11 and rows 1
    // to 12. The red band below fills columns 1 to 10, just inside it.
    p.drawRect(0, 1, 11, 11);
    p.fillRect(1, 2, 10, 3, QColor(192, 32, 32));
    p.setPen(QColor(0, 0, 0));
    p.drawLine(3, 0, 3, 2);
    p.drawLine(8, 0, 8, 2);
    p.setPen(QColor(128, 128, 128));
    // Rows 6, 8 and 10 with columns 2, 4, 6 and 8 give twelve dots.
    for (int y = 6; y <= 10; y += 2) {
        for (int x = 2; x <= 9; x += 2)
            p.drawPoint(x, y);
    }
    // The drop-down arrow comes last because it overlaps the lower right corner of the sheet.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({ QPoint(10, 10), QPoint(15, 10), QPoint(12, 13) }));
    return image;
}

} // namespace

QPixmap Glyphs::pointingHand()
{
    // Created on the first call and not at load time, because a QPixmap needs the GUI application
    // to exist.
    static const QPixmap picture = twoStates(QPixmap::fromImage(drawHand()));
    return picture;
}

QPixmap Glyphs::calendar()
{
    static const QPixmap picture = QPixmap::fromImage(drawCalendar());
    return picture;
}

QPixmap Glyphs::greyed(const QPixmap &picture)
{
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    // Only dark, mostly opaque pixels survive the greying. The hand's blue cuff has a grey value
    // of 81 and stays; its skin, at 197, vanishes, which leaves outline and cuff.
    auto isDark = [&](int x, int y) {
        const QColor c = source.pixelColor(x, y);
        return c.alpha() > 127 && qGray(c.rgb()) < 160;
    };
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // A white copy shifted one pixel down and right gives an engraved look. Pixels of the
            // last row and column have no room for it.
            if (isDark(x, y) && x + 1 < result.width() && y + 1 < result.height())
                result.setPixelColor(x + 1, y + 1, Qt::white);
        }
    }
    // Must follow the white pass: where a dark pixel lies on its neighbour's highlight, the grey
    // has to win.
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (isDark(x, y))
                result.setPixelColor(x, y, QColor(128, 128, 128));
        }
    }
    return QPixmap::fromImage(result);
}

QPixmap Glyphs::twoStates(const QPixmap &enabled)
{
    // A picture 16 pixels wide gives a strip of 32, with the greyed half starting at column 16.
    QPixmap both(enabled.width() * 2, enabled.height());
    both.fill(Qt::transparent);
    QPainter p(&both);
    p.drawPixmap(0, 0, enabled);
    p.drawPixmap(enabled.width(), 0, greyed(enabled));
    return both;
}
