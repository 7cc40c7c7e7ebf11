#pragma once

#include "platform/reports/ReportData.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportDocument.h"

#include <QDateTime>
#include <QLocale>

class QPagedPaintDevice;
class TParams;

// The report pipeline as it was before the streamed engine: all rows in
// memory, all pages laid out, then each output. Only the benchmark's
// reference; the library's outputs are the streamed ones.
namespace WholeDocument {

struct Document
{
    QSizeF paperSize;
    double marginLeft = 0;
    QString fontFamily;
    QList<ReportPage> pages;
};

Document paginate(const ReportDefinition &def, const ReportData &data, const TParams &params,
    const QDateTime &now);
Document continuous(const ReportDefinition &def, const ReportData &data, const TParams &params,
    const QDateTime &now);
QString text(const Document &doc, double cellWidth = 2.0);
QByteArray csv(const ReportDefinition &def, const ReportData &data,
    const QLocale &locale = QLocale(QLocale::Portuguese, QLocale::Brazil));
void paint(const Document &doc, QPagedPaintDevice &device);

} // namespace WholeDocument
