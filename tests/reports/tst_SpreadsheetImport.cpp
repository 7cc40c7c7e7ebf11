// A whole report exported by the real save path (the report dialog's SaveAs)
// for a small fixed plan, opened by a real spreadsheet program (LibreOffice
// headless, `soffice --convert-to`) in a pt-BR and in a C locale, and its
// cells read back: accents intact, quantities equal to the plan, codes with
// their zeros and pictures.
//
// The XLSX is opened with LibreOffice's default import. The CSV cannot be:
// measured with LibreOffice 7.4 (Debian 12), its default CSV import, without
// filter options, whatever the file holds,
//   - reads the bytes as Windows-1252 in every locale (pt_BR.UTF-8, C.UTF-8
//     and C alike) and does not look at the byte-order mark, so "Código"
//     arrives as "CÃ³digo";
//   - splits on "," only: a ";" file stays one column, and a "sep=;" first
//     line (with or without the mark, quoted or not) is read as data;
//   - turns quoted digits into numbers ("0001" becomes 1), as quoted fields
//     are not taken as text;
//   - reads numbers in the locale's language: "12.704" is 12704 in pt-BR and
//     "12,704" is 12704 in C.
// The CSV is therefore opened with the fewest options that a person sets in
// the import dialog: the separator, the quote, UTF-8 (76), quoted fields as
// text, and the language of the file's numbers (1046 pt-BR for the decimal
// comma, 1033 English for the point). With them the mark is skipped.

#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "tests/reports/ReportFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
const QString report = QStringLiteral("Consumo por filial e serviço");

// The cells of the first sheet of an XLSX file as JSON text.
const char readerScript[] = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[c for c in row] for row in sheet.iter_rows(values_only=True)], default=str))
)";

const QStringList captions { "Código da filial", "Filial", "Código do serviço", "Serviço",
    "Tipo de consumo", "Código do produto", "Produto", "Unidade", "Quantidade" };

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
    void opensAsThePlan_data();
    void opensAsThePlan();
    void totalsOpenAsWritten();

private:
    // Converts `file` with LibreOffice to XLSX in `locale` (with the import
    // options `inFilter`, none when blank); the result's path.
    QString convert(const QString &file, const QString &inFilter, const QString &locale);
    QJsonArray cellsOf(const QString &xlsx);
    QString exportReport(const QString &suffix, bool international, bool totals = false);
    // The plan's rows by service as the export shows them, in code order.
    QList<QStringList> planRows();

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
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
    QVERIFY(m_dir.isValid());
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("99.99.999"));
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("fixture.db")), QStringLiteral("fixture"));
    ReportFixture::fill(m_db);
}

QString tst_SpreadsheetImport::convert(
    const QString &file, const QString &inFilter, const QString &locale)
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
    arguments << QStringLiteral("--convert-to") << QStringLiteral("xlsx:Calc MS Excel 2007 XML")
              << QStringLiteral("--outdir") << out << file;
    office.start(soffice(), arguments);
    if (!office.waitForFinished(180000))
        return QString();
    const QString result
        = out + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".xlsx");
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

QString tst_SpreadsheetImport::exportReport(const QString &suffix, bool international, bool totals)
{
    const QString path
        = m_dir.filePath(QStringLiteral("consumo-%1%2.%3")
                             .arg(international ? "intl" : "br", totals ? "-totais" : "", suffix));
    TReportDesignerDialog dialog;
    dialog.SetXlsxTotals(totals);
    dialog.SetDatabase(m_db);
    dialog.SetNow(QDateTime(QDate(2025, 3, 3), QTime(7, 30)));
    if (international)
        dialog.SetCsvDialect(CsvRowWriter::Dialect::international());
    dialog.BeforeGetQueryParams = [](TParams &params, bool &) {
        ReportFixture::apply(params, ReportFixture::screenValues());
    };
    dialog.LoadReport(QStringLiteral("KRD063"), report);
    dialog.SaveAs(path);
    return QFile::exists(path) ? path : QString();
}

QList<QStringList> tst_SpreadsheetImport::planRows()
{
    QSqlQuery query(m_db);
    const bool ran = query.exec(QStringLiteral(
        "SELECT S.CDFILIAL, F.NMFILIAL, S.CDSERVFILI, V.NMSERVICO, S.IDTIPOCONS, P.CDARVPROD,"
        " P.NMPRODUTO, P.SGUNIDADE, S.QTCONSUMO"
        " FROM CONSPLANSERV S JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL"
        " JOIN SERVICO V ON V.CDFILIAL = S.CDFILIAL AND V.CDSERVFILI = S.CDSERVFILI"
        " JOIN PRODUTO P ON P.CDPRODUTO = S.CDPRODUTO"
        " JOIN LISTAPROD L ON L.NRLISTAPROD = 3 AND L.CDPRODUTO = S.CDPRODUTO"
        " WHERE S.NRCONSPLAN = 7 ORDER BY S.NRLINHA"));
    if (!ran)
        return {};
    const QHash<QString, QString> kinds { { "C", "Cardápio" }, { "P", "Per Capita" },
        { "F", "Fixo" } };
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < 8; ++i)
            row << query.value(i).toString();
        row[4] = kinds.value(row.at(4));
        row[5] = ReportValueFormat::format(row.at(5), QStringLiteral("picture:product"), brazil);
        row << query.value(8).toString();
        rows << row;
    }
    return rows;
}

void tst_SpreadsheetImport::opensAsThePlan_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("international");
    QTest::addColumn<QString>("inFilter");
    QTest::addColumn<QString>("locale");
    const QString comma = QStringLiteral("CSV:59,34,76,1,,1046,true");
    const QString point = QStringLiteral("CSV:44,34,76,1,,1033,true");
    for (const char *locale : { "pt_BR.UTF-8", "C" }) {
        QTest::addRow("XLSX, default import, %s", locale) << "xlsx" << false << QString() << locale;
        QTest::addRow("CSV with decimal comma, %s", locale) << "csv" << false << comma << locale;
        QTest::addRow("CSV with decimal point, %s", locale) << "csv" << true << point << locale;
    }
}

void tst_SpreadsheetImport::opensAsThePlan()
{
    QFETCH(QString, suffix);
    QFETCH(bool, international);
    QFETCH(QString, inFilter);
    QFETCH(QString, locale);
    const QList<QStringList> plan = planRows();
    QVERIFY(plan.size() > 10);
    const QString exported = exportReport(suffix, international);
    QVERIFY2(!exported.isEmpty(), "the report was not exported");
    const QString opened = convert(exported, inFilter, locale);
    QVERIFY2(!opened.isEmpty(), "LibreOffice did not convert the file");
    const QJsonArray rows = cellsOf(opened);
    QCOMPARE(rows.size(), plan.size() + 1);
    QStringList header;
    for (const QJsonValue &cell : rows.at(0).toArray())
        header << cell.toString();
    QCOMPARE(header, captions);
    for (int i = 0; i < plan.size(); ++i) {
        const QJsonArray cells = rows.at(i + 1).toArray();
        const QStringList &expected = plan.at(i);
        for (int c = 0; c < 8; ++c) // texts: codes with their zeros, accents intact
            QCOMPARE(cells.at(c).toString(), expected.at(c));
        QVERIFY2(cells.at(8).isDouble(), qPrintable(cells.at(8).toVariant().toString()));
        QCOMPARE(cells.at(8).toDouble(), expected.at(8).toDouble());
    }
}

// The sheet of totals as LibreOffice opens it: the same captions, units and
// numbers as written (which are the paper's, see tst_TReportDesignerDialog).
void tst_SpreadsheetImport::totalsOpenAsWritten()
{
    static const char totalsScript[] = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["Totais"]
print(json.dumps([[c for c in row] for row in sheet.iter_rows(values_only=True)], default=str))
)";
    const auto totalsOf = [](const QString &xlsx) {
        QProcess reader;
        reader.start(python, { QStringLiteral("-c"), QString::fromLatin1(totalsScript), xlsx });
        if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
            return QJsonArray();
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    };
    const QString exported = exportReport(QStringLiteral("xlsx"), false, true);
    QVERIFY2(!exported.isEmpty(), "the report was not exported");
    const QJsonArray written = totalsOf(exported);
    QVERIFY(written.size() > 5);
    const QString opened = convert(exported, QString(), QStringLiteral("pt_BR.UTF-8"));
    QVERIFY2(!opened.isEmpty(), "LibreOffice did not convert the file");
    QCOMPARE(totalsOf(opened), written);
}

QTEST_MAIN(tst_SpreadsheetImport)
#include "tst_SpreadsheetImport.moc"
