// Totals exact in decimal in every output, on both engines: branch 0001's
// fixed consumption of one day is two products of one unit, 1,4 and 0,0025.
// The rows print 1,400 and 0,003 and every total over them (the kind, the
// branch, the unit, the report) prints 1,403, which a sum in binary floating
// point gives as 1,402 (1,4025 is a hair under in binary): in the preview,
// the print, the PDF, the text and the XLSX's sheet of totals.

#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/EngineRows.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestDatabase.h"
#include "tests/reports/ReportFixture.h"

#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");

// Plan 9 with list 5: the two fixed rows of branch 0001.
void addPlan(QSqlDatabase db)
{
    const QString row = QStringLiteral("INSERT INTO CONSPLAN (NRCONSPLAN, NRLINHA, CDFILIAL,"
                                       " IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO) VALUES ");
    ReportFixture::exec(db, row + QStringLiteral("(9, 1, '0001', 'F', '', 'P07', 1.4)"));
    ReportFixture::exec(db, row + QStringLiteral("(9, 2, '0001', 'F', '', 'P08', 0.0025)"));
    ReportFixture::exec(db, QStringLiteral("INSERT INTO LISTAPROD VALUES (5, 'P07')"));
    ReportFixture::exec(db, QStringLiteral("INSERT INTO LISTAPROD VALUES (5, 'P08')"));
    ReportFixture::sumByProduct(db, 9);
    ReportFixture::orderByName(db, 9);
}

// The texts of laid-out pages, one line of text per op.
QString pagesText(const ReportPageStore &pages)
{
    QString text;
    for (int i = 0; i < pages.count(); ++i) {
        for (const ReportOp &op : pages.page(i).ops)
            text += op.text + u'\n';
    }
    return text;
}

// The quantities of a text: numbers with three decimals ("1,403").
QStringList quantities(const QString &text)
{
    QStringList found;
    static const QRegularExpression number(QStringLiteral("(?<![\\d,.])\\d+,\\d{3}(?![\\d])"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

} // namespace

class tst_ReportTotals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void totalsRoundOnceInEveryOutput_data();
    void totalsRoundOnceInEveryOutput();

private:
    QString output(TReportDesignerDialog &dialog, const QString &kind);

    QTemporaryDir m_dir;
};

void tst_ReportTotals::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("99.99.999"));
    ReportValueFormat::setCodePicture(QStringLiteral("dish"), QStringLiteral("999.9999"));
}

void tst_ReportTotals::totalsRoundOnceInEveryOutput_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const char *engine : { "sqlite", "postgresql" }) {
        for (const char *kind : { "pdf", "txt", "preview", "print", "xlsx" })
            QTest::addRow("%s, %s", engine, kind) << QString::fromLatin1(engine) << kind;
    }
}

// The report's text as the output `kind` gives it.
QString tst_ReportTotals::output(TReportDesignerDialog &dialog, const QString &kind)
{
    const QString file
        = m_dir.filePath(QStringLiteral("totais.") + (kind == "txt" ? "txt" : "pdf"));
    QFile::remove(file);
    if (kind == QLatin1String("preview")) {
        QString text;
        answerNextDialog<ReportPreview>([&text](ReportPreview *preview) {
            preview->layOutAll();
            text = pagesText(*preview->pages());
            preview->close();
        });
        dialog.Preview();
        return text;
    }
    if (kind == QLatin1String("xlsx")) {
        // The sheet of totals, its numbers as the paper writes them.
        static const char script[] = R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["Totais"]
for row in sheet.iter_rows(min_row=2, values_only=True):
    print(" ".join(("%.3f" % v).replace(".", ",") for v in row if isinstance(v, (int, float))))
)";
        const QString xlsx = m_dir.filePath(QStringLiteral("totais.xlsx"));
        dialog.SetXlsxTotals(true);
        dialog.SaveAs(xlsx);
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), QString::fromLatin1(script), xlsx });
        reader.waitForFinished(60000);
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
    if (kind == QLatin1String("print")) {
        answerNextDialog<QFileDialog>(
            [&file](QFileDialog *fileDialog) { typeFileNameAndAccept(fileDialog, file); });
        dialog.Print();
    } else {
        dialog.SaveAs(file);
    }
    if (kind == QLatin1String("txt")) {
        QFile text(file);
        return text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
    }
    return pdfText(file);
}

void tst_ReportTotals::totalsRoundOnceInEveryOutput()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    if (kind == QLatin1String("print") && !QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is configured here: printing would not go to a PDF file");
    TestDatabase database(engine, TestDatabase::Content::Empty);
    KRD_REQUIRE_DATABASE(database);
    const QString connection = QStringLiteral("totals");
    {
        QSqlDatabase db = DatabaseUrl::parse(database.url()).open(connection);
        ReportFixture::fill(db);
        addPlan(db);
        TReportDesignerDialog dialog;
        dialog.SetDatabase(db);
        dialog.LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
        dialog.BeforeGetQueryParams = [](TParams &params, bool &) {
            QHash<QString, QString> values = ReportFixture::screenValues();
            values.insert(ReportFixture::planValues(QStringLiteral("9")));
            values.insert(QStringLiteral("P_NRLISTAPROD"), QStringLiteral("5"));
            values.insert(QStringLiteral("P_CARDAPIO"), QStringLiteral("X"));
            values.insert(QStringLiteral("P_PERCAPITA"), QStringLiteral("X"));
            ReportFixture::apply(params, values);
        };
        const QString text = output(dialog, kind);
        // Two rows (not in the sheet of totals), then the branch's, the
        // kind's and the report's totals.
        const QStringList totals { "1,403", "1,403", "1,403" };
        QCOMPARE(quantities(text),
            kind == QLatin1String("xlsx") ? totals : QStringList({ "1,400", "0,003" }) + totals);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QTEST_MAIN(tst_ReportTotals)
#include "tst_ReportTotals.moc"
