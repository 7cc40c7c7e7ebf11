// The spreadsheet exports opened by a real spreadsheet program (LibreOffice
// headless), in a pt-BR and in a C locale, and their cells read back: accents
// intact, quantities equal to what was written, codes with their zeros.

#include "platform/reports/CsvRowWriter.h"
#include "platform/reports/XlsxWorkbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Line
{
    QString branch;
    QString product;
    QString name;
    double quantity;
};

const QList<Line> &lines()
{
    static const QList<Line> rows = {
        { QStringLiteral("0001"), QStringLiteral("01.01.001"), QStringLiteral("Açúcar refinado"),
            12.704 },
        { QStringLiteral("0002"), QStringLiteral("05.01.003"), QStringLiteral("Óleo de soja"),
            1234.5 },
        { QStringLiteral("0010"), QStringLiteral("0003"), QStringLiteral("Pão francês \"50 g\""),
            0.25 },
    };
    return rows;
}

const QString python = QStringLiteral("/usr/bin/python3");

// The cells of the first sheet of an XLSX file as JSON text.
const char readerScript[] = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[c for c in row] for row in sheet.iter_rows(values_only=True)], default=str))
)";

QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

} // namespace

class tst_SpreadsheetImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensAsWritten_data();
    void opensAsWritten();

private:
    // Converts `file` with LibreOffice to `format` in `locale`; the result's path.
    QString convert(
        const QString &file, const QString &format, const QString &inFilter, const QString &locale);
    QJsonArray cellsOf(const QString &xlsx);
    QString writeCsv(bool international);
    QString writeXlsx();

    QTemporaryDir m_dir;
};

void tst_SpreadsheetImport::initTestCase()
{
    if (soffice().isEmpty())
        QSKIP(
            "no LibreOffice (package libreoffice-calc-nogui; scripts/install-deps.sh installs it)");
    QProcess probe;
    probe.start(python, { QStringLiteral("-c"), QStringLiteral("import openpyxl") });
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        QSKIP("no spreadsheet reader: install python3-openpyxl (scripts/install-deps.sh does)");
}

QString tst_SpreadsheetImport::convert(
    const QString &file, const QString &format, const QString &inFilter, const QString &locale)
{
    const QString out = m_dir.filePath(locale + u'-' + QFileInfo(file).baseName());
    QProcess office;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    office.setProcessEnvironment(environment);
    QStringList arguments { QStringLiteral("-env:UserInstallation=file://")
            + m_dir.filePath(QStringLiteral("profile")),
        QStringLiteral("--headless"), QStringLiteral("--norestore") };
    if (!inFilter.isEmpty())
        arguments << QStringLiteral("--infilter=") + inFilter;
    arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << out
              << file;
    office.start(soffice(), arguments);
    if (!office.waitForFinished(180000))
        return QString();
    const QString result
        = out + u'/' + QFileInfo(file).completeBaseName() + u'.' + format.section(u':', 0, 0);
    return QFile::exists(result) ? result : QString();
}

QJsonArray tst_SpreadsheetImport::cellsOf(const QString &xlsx)
{
    QProcess reader;
    reader.start(python, { QStringLiteral("-c"), QString::fromLatin1(readerScript), xlsx });
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

QString tst_SpreadsheetImport::writeCsv(bool international)
{
    const QString path = m_dir.filePath(
        international ? QStringLiteral("consumo-intl.csv") : QStringLiteral("consumo-br.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    CsvRowWriter writer(file,
        international ? CsvRowWriter::Dialect::international()
                      : CsvRowWriter::Dialect::brazilian());
    writer.writeCaptions({ QStringLiteral("Filial"), QStringLiteral("Código"),
        QStringLiteral("Produto"), QStringLiteral("Quantidade") });
    using Cell = CsvRowWriter::Cell;
    for (const Line &line : lines())
        writer.writeRow({ Cell::text(line.branch), Cell::text(line.product), Cell::text(line.name),
            Cell::number(line.quantity, 3) });
    return writer.ok() ? path : QString();
}

QString tst_SpreadsheetImport::writeXlsx()
{
    const QString path = m_dir.filePath(QStringLiteral("consumo.xlsx"));
    using Type = XlsxWorkbook::Column::Type;
    XlsxWorkbook book(path, QStringLiteral("Consumo"),
        { { QStringLiteral("Filial"), Type::Text, QString(), 8 },
            { QStringLiteral("Código"), Type::Text, QString(), 12 },
            { QStringLiteral("Produto"), Type::Text, QString(), 40 },
            { QStringLiteral("Quantidade"), Type::Number, QStringLiteral("#,##0.000"), 14 } });
    for (const Line &line : lines())
        book.addRow({ line.branch, line.product, line.name, line.quantity });
    book.close();
    return path;
}

void tst_SpreadsheetImport::opensAsWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("locale");
    // The CSV import named as a person chooses it in the import dialog:
    // separator, UTF-8, quoted fields as text, the language of its numbers.
    QTest::newRow("CSV with decimal comma, pt-BR") << "csv-br"
                                                   << "pt_BR.UTF-8";
    QTest::newRow("CSV with decimal point, C locale") << "csv-intl"
                                                      << "C";
    QTest::newRow("XLSX, pt-BR") << "xlsx"
                                 << "pt_BR.UTF-8";
    QTest::newRow("XLSX, C locale") << "xlsx"
                                    << "C";
}

void tst_SpreadsheetImport::opensAsWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, locale);
    QString opened;
    if (kind == QLatin1String("xlsx")) {
        // Opened and saved again by LibreOffice: what it read is what it writes.
        opened = convert(
            writeXlsx(), QStringLiteral("xlsx:Calc MS Excel 2007 XML"), QString(), locale);
    } else {
        const bool international = kind == QLatin1String("csv-intl");
        opened = convert(writeCsv(international), QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
            international ? QStringLiteral("CSV:44,34,76,1,,1033,true,false")
                          : QStringLiteral("CSV:59,34,76,1,,1046,true,false"),
            locale);
    }
    QVERIFY2(!opened.isEmpty(), "LibreOffice did not convert the file");
    const QJsonArray rows = cellsOf(opened);
    QCOMPARE(rows.size(), lines().size() + 1);
    QCOMPARE(rows.at(0).toArray().at(1).toString(), QStringLiteral("Código"));
    for (int i = 0; i < lines().size(); ++i) {
        const QJsonArray cells = rows.at(i + 1).toArray();
        const Line &line = lines().at(i);
        QCOMPARE(cells.at(0).toString(), line.branch); // text, zeros kept
        QCOMPARE(cells.at(1).toString(), line.product);
        QCOMPARE(cells.at(2).toString(), line.name); // accents intact
        QVERIFY2(cells.at(3).isDouble(), qPrintable(cells.at(3).toVariant().toString()));
        QCOMPARE(cells.at(3).toDouble(), line.quantity);
    }
}

QTEST_GUILESS_MAIN(tst_SpreadsheetImport)
#include "tst_SpreadsheetImport.moc"
