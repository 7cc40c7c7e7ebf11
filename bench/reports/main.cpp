// Figures of the report engine on a consumption plan of growing size: the
// stored report "Consumo planejado por filial e prato" (one detail line per
// plan row) on SQLite, from its query to each output.
//
//     krd-bench-reports [--rows 10000,100000] [--pdf-rows 100000]
//
// For each size: query (rows fetched), layout (pages), text, CSV and PDF
// (only up to --pdf-rows), with the time of each step and the process's peak
// memory so far.

#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportCsvWriter.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPainter.h"
#include "platform/reports/ReportQueryRunner.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/ReportTextWriter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

namespace {

const QString code = QStringLiteral("KRD063");
const QString reportName = QStringLiteral("Consumo planejado por filial e prato");

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(
            (sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A plan of `rows` rows: 300 branches, menu rows of 40 dishes over 2 000
// products, a per-capita and a fixed share; all products in list 1.
void fillPlan(QSqlDatabase db, int rows)
{
    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO PRODUTO VALUES (?, ?, ?, 3, 'kg')"));
    for (int p = 0; p < 2000; ++p) {
        insert.addBindValue(QStringLiteral("B%1").arg(p, 5, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("0101%1").arg(p, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Produto de teste número %1").arg(p));
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO LISTAPROD SELECT 1, CDPRODUTO FROM PRODUTO"));
    insert.exec();
    insert.prepare(QStringLiteral("INSERT INTO FILIAL VALUES (?, ?, 'N', '2025-03-03')"));
    for (int f = 0; f < 300; ++f) {
        insert.addBindValue(QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Filial %1").arg(f));
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO PRATO VALUES (?, ?, 'P')"));
    for (int d = 0; d < 40; ++d) {
        insert.addBindValue(QStringLiteral("001%1").arg(d, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Prato %1").arg(d));
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO CONSPLAN VALUES (1, ?, ?, ?, ?, ?)"));
    for (int r = 0; r < rows; ++r) {
        const int branch = r % 300;
        const int kind = (r / 300) % 10; // 8 of 10 menu rows
        insert.addBindValue(QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0')));
        insert.addBindValue(kind < 8 ? QStringLiteral("C")
                : kind == 8          ? QStringLiteral("P")
                                     : QStringLiteral("F"));
        insert.addBindValue(kind < 8
                ? QStringLiteral("001%1").arg((r / 300) % 40, 4, 10, QLatin1Char('0'))
                : QStringLiteral(""));
        insert.addBindValue(
            QStringLiteral("B%1").arg((r / 3000 + r) % 2000, 5, 10, QLatin1Char('0')));
        insert.addBindValue(1.5 + r % 97);
        if (!insert.exec())
            break; // a repeated key of the synthetic plan: fewer rows
    }
    exec(db, QStringLiteral("COMMIT"));
}

TParams planParams(const ReportDefinition &def)
{
    TParams params = def.declaredParams();
    params.ParamByName(QStringLiteral("P_NRCONSPLAN")).SetAsString(QStringLiteral("1"));
    params.ParamByName(QStringLiteral("P_NRLISTAPROD")).SetAsString(QStringLiteral("1"));
    params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsString(QStringLiteral("01/03/2025"));
    params.ParamByName(QStringLiteral("P_DTFINAL")).SetAsString(QStringLiteral("31/03/2025"));
    return params;
}

double secondsOf(QElapsedTimer &timer)
{
    const double s = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return s;
}

void runSize(int rows, int pdfRows, const QTemporaryDir &dir, QTextStream &out)
{
    const QString connection = QStringLiteral("bench%1").arg(rows);
    {
        QSqlDatabase db = DatabaseUrl::parse(
            QStringLiteral("sqlite:") + dir.filePath(connection + QStringLiteral(".db")))
                              .open(connection);
        Migrations::init(db);
        installDemoReports(db);
        fillPlan(db, rows);
        const ReportDefinition def = ReportStore(db).load(code, reportName);
        const TParams params = planParams(def);

        QElapsedTimer timer;
        timer.start();
        const ReportData data = ReportQueryRunner::run(def, params, db);
        const double query = secondsOf(timer);
        ReportLayout layout(def, data, params);
        const ReportDocument doc = layout.paginate();
        const double paginate = secondsOf(timer);
        const QString text = ReportTextWriter::write(layout.continuous());
        const double textTime = secondsOf(timer);
        const QByteArray csv = ReportCsvWriter::write(def, data);
        const double csvTime = secondsOf(timer);
        QString pdf = QStringLiteral("-");
        if (rows <= pdfRows) {
            QPdfWriter writer(dir.filePath(connection + QStringLiteral(".pdf")));
            writer.setResolution(1200);
            ReportPainter::paint(doc, writer);
            pdf = QString::number(secondsOf(timer), 'f', 2);
        }
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                   .arg(rows, 8)
                   .arg(data.rows.size(), 8)
                   .arg(query, 7, 'f', 2)
                   .arg(doc.pages.size(), 7)
                   .arg(paginate, 7, 'f', 2)
                   .arg(textTime, 7, 'f', 2)
                   .arg(csvTime, 7, 'f', 2)
                   .arg(pdf, 7)
                   .arg(peakMemoryKb() / 1024, 8);
        out.flush();
        Q_UNUSED(text);
        Q_UNUSED(csv);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Report engine figures on growing consumption plans."));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
        QStringLiteral("Plan sizes, comma separated."), QStringLiteral("LIST"),
        QStringLiteral("10000,100000"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf-rows"),
        QStringLiteral("Largest plan also written as PDF."), QStringLiteral("N"),
        QStringLiteral("100000"));
    parser.addOption(rowsOption);
    parser.addOption(pdfOption);
    parser.process(app);

    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "    plan  fetched query_s   pages layout_s  text_s   csv_s   pdf_s peak_MiB\n";
    try {
        for (const QString &size : parser.value(rowsOption).split(u',', Qt::SkipEmptyParts))
            runSize(size.toInt(), parser.value(pdfOption).toInt(), dir, out);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "krd-bench-reports: %s\n", error.what());
        return 1;
    }
    return 0;
}
