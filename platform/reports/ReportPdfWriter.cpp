#include "platform/reports/ReportPdfWriter.h"

#include "platform/reports/ReportPainter.h"

#include <QPdfWriter>

void ReportPdfWriter::write(const ReportPageFormat &format, const ReportPageStore &pages,
    QIODevice &out, const QString &title, ReportRunControl *control)
{
    QPdfWriter writer(&out);
    writer.setResolution(1200);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("KRD"));
    ReportPainter::paint(format, pages, writer, control);
}
