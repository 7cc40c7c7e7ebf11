#include "platform/reports/ReportPainter.h"

#include "platform/reports/ReportError.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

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

} // namespace

QPageLayout ReportPainter::pageLayout(const ReportDocument &doc)
{
    const bool landscape = doc.paperSize.width() > doc.paperSize.height();
    const QSizeF portrait = landscape ? doc.paperSize.transposed() : doc.paperSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
}

void ReportPainter::paint(const ReportDocument &doc, QPagedPaintDevice &device)
{
    const QPageLayout layout = pageLayout(doc);
    if (!device.pageLayout().isEquivalentTo(layout))
        device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral(
            "Não foi possível iniciar a impressão do relatório (o destino não pode ser aberto)."));
    for (qsizetype i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(doc, doc.pages.at(i), painter, device.logicalDpiX(), device.logicalDpiY());
    }
    painter.end();
}

void ReportPainter::paintPage(
    const ReportDocument &doc, const ReportPage &page, QPainter &painter, double dpiX, double dpiY)
{
    const double sx = dpiX / 25.4;
    const double sy = dpiY / 25.4;
    const auto toDevice = [sx, sy](const QRectF &mm) {
        return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy);
    };

    QPen pen(Qt::black);
    pen.setWidthF(0.25 * sx); // a quarter of a millimetre
    painter.setPen(pen);
    QFont font(doc.fontFamily);
    for (const ReportOp &op : page.ops) {
        const QRectF rect = toDevice(op.rect);
        if (op.kind == ReportOp::Kind::Line) {
            painter.drawLine(QLineF(rect.topLeft(), rect.bottomRight()));
            continue;
        }
        font.setPointSizeF(op.fontSize);
        font.setBold(op.bold);
        painter.setFont(font);
        // A text wider than its box is cut with an ellipsis, so the cut shows.
        const QString shown = QFontMetricsF(font, painter.device())
                                  .elidedText(op.text, Qt::ElideRight, rect.width());
        painter.drawText(rect, int(qtAlignment(op.align)) | Qt::TextSingleLine, shown);
    }
}
