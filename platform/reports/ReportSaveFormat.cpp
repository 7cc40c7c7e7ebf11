#include "platform/reports/ReportSaveFormat.h"

#include <QStringList>
#include <algorithm>

const QList<ReportSaveFormat> &ReportSaveFormat::all()
{
    static const QList<ReportSaveFormat> formats {
        { QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf") },
        { QStringLiteral("Planilha XLSX (*.xlsx)"), QStringLiteral("xlsx") },
        { QStringLiteral("CSV para planilhas (*.csv)"), QStringLiteral("csv") },
        { QStringLiteral("Texto (*.txt)"), QStringLiteral("txt") },
        { QStringLiteral("CSV com vírgula e ponto decimal (*.csv)"), QStringLiteral("csv"),
            CsvRowWriter::Dialect::international() },
        { QStringLiteral("Texto em páginas, com cabeçalhos (*.txt)"), QStringLiteral("txt"),
            CsvRowWriter::Dialect::brazilian(), true },
        { QStringLiteral("Planilha XLSX com os totais (*.xlsx)"), QStringLiteral("xlsx"),
            CsvRowWriter::Dialect::brazilian(), false, true },
    };
    return formats;
}

QString ReportSaveFormat::filters()
{
    QStringList filters;
    for (const ReportSaveFormat &format : all())
        filters << format.filter;
    return filters.join(QStringLiteral(";;"));
}

ReportSaveFormat ReportSaveFormat::ofFilter(const QString &filter)
{
    const auto found = std::find_if(all().cbegin(), all().cend(),
        [&](const ReportSaveFormat &format) { return format.filter == filter; });
    return found != all().cend() ? *found : all().first();
}
