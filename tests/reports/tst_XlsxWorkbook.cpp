// Spreadsheet files as a reader sees them: the cells read back with a real
// reader (Python's openpyxl), types, formats, the frozen caption row, the
// auto-filter, the second sheet, and an earlier file kept on failure.

#include "platform/reports/ReportError.h"
#include "platform/reports/XlsxWorkbook.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every sheet: its name, frozen cell, filter range and cells (value, type, format).
const char readerScript[] = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        rows.append([[None if c.value is None else str(c.value), c.data_type, c.number_format]
                     for c in row])
    sheets.append({"name": sheet.title, "freeze": sheet.freeze_panes or "",
                   "filter": sheet.auto_filter.ref or "", "rows": rows,
                   "widths": {k: v.width for k, v in sheet.column_dimensions.items()}})
print(json.dumps(sheets))
)";

const QString python = QStringLiteral("/usr/bin/python3");

// True only when the interpreter starts, ends within 30 seconds and imports the module. A missing
// interpreter fails the wait and a missing module gives a non-zero exit code, so both come out as
// false.
bool readerAvailable()
{
    QProcess probe;
    probe.start(python, { QStringLiteral("-c"), QStringLiteral("import openpyxl") });
    return probe.waitForFinished(30000) && probe.exitCode() == 0;
}

// Passes the script with -c, which leaves the file path in sys.argv[1]. On a failure the reader's
// stderr goes to the test log and an empty array comes back, so the caller's check of the sheet
// count fails with the reason printed above it.
QJsonArray readBack(const QString &file)
{
    QProcess reader;
    reader.start(python, { QStringLiteral("-c"), QString::fromLatin1(readerScript), file });
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("%s", reader.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

// The quantity column alone brings a number format; cellsReadBackAsWritten() expects that same
// text on its cells.
QList<XlsxWorkbook::Column> consumptionColumns()
{
    using Type = XlsxWorkbook::Column::Type;
    return { { QStringLiteral("Filial"), Type::Text, QString(), 8 },
        { QStringLiteral("Produto"), Type::Text, QString(), 40 },
        { QStringLiteral("Data"), Type::Date, QString(), 11 },
        { QStringLiteral("Quantidade"), Type::Number, QStringLiteral("#,##0.000"), 14 } };
}

} // namespace

class tst_XlsxWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellsReadBackAsWritten();
    void failedWriteKeepsTheEarlierFile();

private:
    // Both tests write here under different file names. The search for leftover .part files covers
    // the whole folder, so a leftover of either test would be found.
    QTemporaryDir m_dir;
};

void tst_XlsxWorkbook::initTestCase()
{
    // A skip in initTestCase() skips the whole class, including the failed-write test, which needs
    // no reader.
    if (!readerAvailable())
        QSKIP("no spreadsheet reader: install python3-openpyxl (scripts/install-deps.sh does)");
}

void tst_XlsxWorkbook::cellsReadBackAsWritten()
{
    const QString file = m_dir.filePath(QStringLiteral("consumo.xlsx"));
    {
        XlsxWorkbook book(file, QStringLiteral("Consumo"), consumptionColumns());
        book.addRow({ QStringLiteral("0001"), QStringLiteral("Açúcar refinado pct 5 kg"),
            QDate(2026, 3, 2), 12.704 });
        // Each value here is at odds with its column: a text that looks like a formula, a date
        // given as ISO text, and words in a number column.
        book.addRow({ QStringLiteral("0002"), QStringLiteral("=SUM(A1)"),
            QStringLiteral("2026-03-03"), QStringLiteral("não é número") });
        book.addRow({ QStringLiteral("0003"), QVariant(), QVariant(), 1234567.5 });
        book.setDetails(QStringLiteral("Filtros"),
            { { QStringLiteral("Período"), QStringLiteral("02/03/2026 (segunda) a 08/03/2026") },
                { QStringLiteral("Filiais"), QStringLiteral("todas") } });
        QVERIFY(!QFile::exists(file)); // appears whole at close
        book.close();
    }
    const QJsonArray sheets = readBack(file);
    // An unreadable workbook gives 0 sheets and stops the test here.
    QCOMPARE(sheets.size(), 2);
    const QJsonObject data = sheets.at(0).toObject();
    QCOMPARE(data.value(QStringLiteral("name")).toString(), QStringLiteral("Consumo"));
    // Freezing at A2 keeps what lies above row 2 in view, which is the caption row alone.
    QCOMPARE(data.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
    // Four columns make A to D; the caption and three added rows make 1 to 4.
    QCOMPARE(data.value(QStringLiteral("filter")).toString(), QStringLiteral("A1:D4"));
    const QJsonArray rows = data.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 4);
    // Row and column count from 0 with the caption as row 0, so cell(1, 0) is A2. The array
    // returned holds value, type and format at 0, 1 and 2.
    const auto cell
        = [&rows](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    QCOMPARE(cell(0, 3).at(0).toString(), QStringLiteral("Quantidade"));
    // Codes stay text with their zeros; accents intact; a formula stays a text.
    QCOMPARE(cell(1, 0).at(0).toString(), QStringLiteral("0001"));
    QCOMPARE(cell(1, 0).at(1).toString(), QStringLiteral("s"));
    QCOMPARE(cell(1, 1).at(0).toString(), QStringLiteral("Açúcar refinado pct 5 kg"));
    QCOMPARE(cell(2, 1).at(0).toString(), QStringLiteral("=SUM(A1)"));
    // openpyxl reports "f" for a formula, so "s" proves that the text would not be calculated.
    QCOMPARE(cell(2, 1).at(1).toString(), QStringLiteral("s"));
    // Dates are dates, numbers are numbers with the column's format.
    QCOMPARE(cell(1, 2).at(0).toString(), QStringLiteral("2026-03-02 00:00:00"));
    QCOMPARE(cell(1, 2).at(1).toString(), QStringLiteral("d"));
    // The ISO text given for this row must come out as the same kind of date as the QDate in the
    // row above.
    QCOMPARE(cell(2, 2).at(0).toString(), QStringLiteral("2026-03-03 00:00:00"));
    QCOMPARE(cell(1, 3).at(0).toString(), QStringLiteral("12.704"));
    QCOMPARE(cell(1, 3).at(1).toString(), QStringLiteral("n"));
    QCOMPARE(cell(1, 3).at(2).toString(), QStringLiteral("#,##0.000"));
    QCOMPARE(cell(3, 3).at(0).toString(), QStringLiteral("1234567.5"));
    // A value that is no number is kept as text rather than lost.
    QCOMPARE(cell(2, 3).at(0).toString(), QStringLiteral("não é número"));
    // The script sends None as JSON null. An empty text would fail here, so the cell must really
    // have no value.
    QVERIFY(cell(3, 1).at(0).isNull());

    const QJsonObject details = sheets.at(1).toObject();
    QCOMPARE(details.value(QStringLiteral("name")).toString(), QStringLiteral("Filtros"));
    const QJsonArray pairs = details.value(QStringLiteral("rows")).toArray();
    // The second sheet has no caption row: its row 0 is already the first pair, with the value in
    // column 1.
    QCOMPARE(pairs.at(0).toArray().at(1).toArray().at(0).toString(),
        QStringLiteral("02/03/2026 (segunda) a 08/03/2026"));
}

// Covers two ways to fail: a workbook destroyed without close(), and one whose file cannot be
// created at all.
void tst_XlsxWorkbook::failedWriteKeepsTheEarlierFile()
{
    const QString file = m_dir.filePath(QStringLiteral("anterior.xlsx"));
    {
        // The inner block closes the file, so its seven bytes are on disk before the workbook
        // takes the same path.
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        XlsxWorkbook abandoned(file, QStringLiteral("Consumo"), consumptionColumns());
        abandoned.addRow({ QStringLiteral("0001"), QStringLiteral("x"), QVariant(), 1 });
    } // destroyed unclosed: a cancelled export
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier"));
    QCOMPARE(
        QDir(m_dir.path()).entryList({ QStringLiteral("*.part") }, QDir::Files), QStringList());

    // The folder does not exist, so the constructor itself must throw, before a row is added.
    QVERIFY_THROWS_EXCEPTION(ReportError,
        XlsxWorkbook(m_dir.filePath(QStringLiteral("no/such/folder/x.xlsx")),
            QStringLiteral("Consumo"), consumptionColumns()));
}

QTEST_GUILESS_MAIN(tst_XlsxWorkbook)
#include "tst_XlsxWorkbook.moc"
