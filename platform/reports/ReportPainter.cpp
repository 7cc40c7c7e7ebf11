#include "platform/reports/ReportPainter.h"

#include "platform/reports/ReportError.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportRunControl.h"

#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace {

Qt::Alignment qtAlignment(ReportAlign align)
{
    switch (align) {
    case ReportAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ReportAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ReportAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The indexes of the stored pages that `ranges` (1-based page numbers, as a
// print dialog gives them) ask for; all pages when it asks for none.
QList<int> pagesAsked(const QPageRanges &ranges, int count)
{
    QList<int> shown;
    for (int i = 0; i < count; ++i) {
        if (ranges.isEmpty() || ranges.contains(i + 1))
            shown.append(i);
    }
    if (shown.isEmpty() && count > 0)
        throw ReportError(QObject::tr("As páginas pedidas (%1) não estão entre as %2 páginas do "
                                      "relatório: nada foi impresso.")
                              .arg(ranges.toString())
                              .arg(count));
    return shown;
}

} // namespace

ReportPainter::ReportPainter(const ReportPageFormat &format)
    : m_format(format)
{ }

QPageLayout ReportPainter::pageLayout(const ReportPageFormat &format)
{
    const bool landscape = format.paperSize.width() > format.paperSize.height();
    // With Landscape, QPageLayout turns the page size itself, so the size must go in upright: 297
    // x 210 mm becomes 210 x 297 plus Landscape, and the full page is 297 mm wide again.
    const QSizeF portrait = landscape ? format.paperSize.transposed() : format.paperSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
}

void ReportPainter::paint(const ReportPageFormat &format, const ReportPageStore &pages,
    QPagedPaintDevice &device, ReportRunControl *control)
{
    const QPageLayout layout = pageLayout(format);
    if (!device.pageLayout().isEquivalentTo(layout))
        device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral(
            "Não foi possível iniciar a impressão do relatório (o destino não pode ser aberto)."));
    ReportPainter drawer(format);
    const QString count = QString::number(pages.count());
    const QList<int> shown = pagesAsked(device.pageRanges(), pages.count());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        ReportRunControl::step(control, ReportProgress::Stage::Writing, int(i), int(shown.size()));
        if (i > 0)
            device.newPage();
        ReportPage page = pages.page(shown.at(i));
        if (page.hasPageCountMark())
            page = page.withPageCount(count);
        drawer.paintPage(page, painter, device.logicalDpiX(), device.logicalDpiY());
    }
    painter.end();
}

const ReportPainter::FontEntry &ReportPainter::fontFor(const ReportOp &op, QPainter &painter)
{
    // Metrics depend on the device's resolution, so another device empties the cache.
    if (m_fontsDevice != painter.device()) {
        m_fonts.clear();
        m_fontsDevice = painter.device();
    }
    // Hundredths of a point, doubled, with bold in the lowest bit: 9.5 pt bold gives 950 * 2 + 1 =
    // 1901, regular 1900.
    const qint64 key = qint64(std::lround(op.fontSize * 100)) * 2 + (op.bold ? 1 : 0);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        QFont font(m_format.fontFamily);
        font.setPointSizeF(op.fontSize);
        font.setBold(op.bold);
        found = m_fonts.insert(key, FontEntry { font, QFontMetricsF(font, painter.device()) });
    }
    return *found;
}

void ReportPainter::paintPage(const ReportPage &page, QPainter &painter, double dpiX, double dpiY)
{
    // At 1200 dpi a millimetre is about 47.24 pixels, so a box 10 mm wide takes 472.4 pixels.
    const double sx = dpiX / 25.4;
    const double sy = dpiY / 25.4;
    const auto toDevice = [sx, sy](const QRectF &mm) {
        return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy);
    };

    QPen pen(Qt::black);
    pen.setWidthF(0.25 * sx); // a quarter of a millimetre
    painter.setPen(pen);
    const FontEntry *current = nullptr;
    for (const ReportOp &op : page.ops) {
        const QRectF rect = toDevice(op.rect);
        if (op.kind == ReportOp::Kind::Line) {
            painter.drawLine(QLineF(rect.topLeft(), rect.bottomRight()));
            continue;
        }
        const FontEntry &entry = fontFor(op, painter);
        if (&entry != current) {
            painter.setFont(entry.font);
            current = &entry;
        }
        const QString shown = entry.metrics.horizontalAdvance(op.text) <= rect.width()
            ? op.text
            : entry.metrics.elidedText(op.text, Qt::ElideRight, rect.width());
        painter.drawText(rect, int(qtAlignment(op.align)) | Qt::TextSingleLine, shown);
    }
}
