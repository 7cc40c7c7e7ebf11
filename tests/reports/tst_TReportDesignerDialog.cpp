#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ExistParam.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "tests/common/DesignerAnswerer.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestDatabase.h"
#include "tests/reports/ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Names passed to LoadReport together with "KRD063". They are also compared with output: byProduct
// is the title searched for in the PDF, and byBranchAndDish is the base of the file name proposed
// when printing.
const QString byProduct = QStringLiteral("Consumo planejado por produto");
const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");
const QString shoppingList = QStringLiteral("Lista de compras por produto");
const QString byBranchAndService = QStringLiteral("Consumo por filial e serviço");

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that care
// about the difference check QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void compareWithGolden(const QString &actualFile, const QString &goldenName)
{
    ReportFixture::compareWithGolden(readAll(actualFile), goldenName);
}

// Returns the standard output of a finished program. A program that does not start, runs over 30
// seconds or ends with a nonzero exit code gives an empty string, so callers treat empty as "no
// result" and do not see which of these happened.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What pdffonts and qpdf say of a PDF file: every font embedded, and no
// fault in its structure. Empty when all is well.
QString pdfFaults(const QString &file)
{
    QStringList faults;
    // pdffonts: two heading lines, then name, type, encoding, emb, sub, uni, object, id.
    const QStringList lines = run(QStringLiteral("pdffonts"), { file }).split(u'\n');
    if (lines.size() < 3)
        faults << QStringLiteral("pdffonts lists no font");
    for (const QString &line : lines.mid(2)) {
        const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 7 && words.at(words.size() - 5) != QLatin1String("yes"))
            faults << QStringLiteral("not embedded: ") + line;
    }
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), file });
    if (!qpdf.waitForFinished(60000) || qpdf.exitStatus() != QProcess::NormalExit
        || qpdf.exitCode() != 0)
        faults << QStringLiteral("qpdf --check: ")
                + QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    return faults.join(u'\n');
}

// The workbook's title, subject and author, then every cell of every sheet
// of a spreadsheet file as a reader sees it, one per line: sheet, cell, type
// (s text, n number, d date), number format, value. Empty when there is no
// reader (python3-openpyxl).
QString spreadsheetCells(const QString &file)
{
    static const char script[] = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print("title=%s\nsubject=%s\nauthor=%s" % (book.properties.title, book.properties.subject, book.properties.creator))
for sheet in book.worksheets:
    print("%s frozen=%s filter=%s" % (sheet.title, sheet.freeze_panes, sheet.auto_filter.ref))
    for row in sheet.iter_rows():
        for c in row:
            if c.value is not None:
                print("%s!%s %s %s %s" % (sheet.title, c.coordinate, c.data_type, c.number_format, c.value))
)";
    return run(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), file });
}

// Reads the count from pdfinfo's "Pages:" line, so "Pages:   5" gives 5. Returns -1 when the tool
// fails or prints no such line; no expected count is negative, so that fails the comparison.
int pdfPages(const QString &file)
{
    const QString info = run(QStringLiteral("pdfinfo"), { file });
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class tst_TReportDesignerDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outputsMatchGoldenFiles_data();
    void outputsMatchGoldenFiles();
    void spreadsheetMatchesGoldenFiles_data();
    void spreadsheetMatchesGoldenFiles();
    void spreadsheetTotalsEqualThePaper_data();
    void spreadsheetTotalsEqualThePaper();
    void eventReceivesDeclaredParametersWithDefaults();
    void falseValueEndsCommandQuietly();
    void exceptionFromEventStopsCommand();
    void undeclaredPlaceholderIsReported();
    void refusedFileEndsCommandBeforeEvent_data();
    void refusedFileEndsCommandBeforeEvent();
    void pdfHasExpectedPageCount_data();
    void pdfHasExpectedPageCount();
    void storedReportsEmbedEveryFont_data();
    void storedReportsEmbedEveryFont();
    void everyPageAfterTheFirstIsNamed_data();
    void everyPageAfterTheFirstIsNamed();
    void textKeepsItsColumns_data();
    void textKeepsItsColumns();
    void printWithoutPrinterWritesChosenPdf();
    void printWithoutPrinterProposesNameInExistingFolder_data();
    void printWithoutPrinterProposesNameInExistingFolder();
    void printIntoMissingFolderSaysSo();
    void previewClosedRaisesAfterPreview();
    void cancelledSaveWritesNoFile_data();
    void cancelledSaveWritesNoFile();
    void progressGoesThroughTheStages_data();
    void progressGoesThroughTheStages();
    void designerPreviewIsPreviewCommand();
    void livePreviewRunEndsWithTheDesigner_data();
    void livePreviewRunEndsWithTheDesigner();
    void postgresGivesSameOutput();

private:
    // The fixture with plan 9 of 250 fixed products (several pages), and the
    // parameters that run a report on it.
    QSqlDatabase openLargePlan(const QString &connection);
    static void largePlanParams(TParams &params, bool &);
    void runOnce(TReportDesignerDialog &dialog, const QString &report, const QVariantMap &overrides,
        const QString &file);

    // Shared by all tests. A test that reuses a file name between its rows overwrites the earlier
    // output, and tests that must not meet another's files use names of their own.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<TReportDesignerDialog> m_dialog;
    // Names of the events raised since init(), in order. Handlers installed by a test add to it
    // only if they do so themselves, so an empty list can also mean that the recording handler was
    // replaced.
    QStringList m_events;
};

// Work done once for the whole run. The code pictures are set through static calls and so are not
// tied to any dialog; they have to be in place before the first output is compared.
void tst_TReportDesignerDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The session's pictures, as the base report form sets them.
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("99.99.999"));
    ReportValueFormat::setCodePicture(QStringLiteral("dish"), QStringLiteral("999.9999"));
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("fixture.db")), QStringLiteral("fixture"));
    ReportFixture::fill(m_db);
}

// Builds the starting state of every row: no recorded events, a new dialog on the shared database
// and a fixed clock, without which a printed date or time would differ from the golden files on
// each run.
void tst_TReportDesignerDialog::init()
{
    m_events.clear();
    m_dialog = std::make_unique<TReportDesignerDialog>();
    m_dialog->SetDatabase(m_db);
    m_dialog->SetNow(QDateTime(QDate(2025, 3, 3), QTime(7, 30))); // the golden files' moment
    // The default answer to the parameters event: fixture values for a normal run, with the bool
    // left as it came. Tests that need other values, a refusal or an exception assign their own
    // handler over this one.
    m_dialog->BeforeGetQueryParams = [this](TParams &params, bool &) {
        m_events << QStringLiteral("BeforeGetQueryParams");
        ReportFixture::apply(params, ReportFixture::screenValues());
    };
    // A QCOMPARE in a lambda leaves the lambda, not the test. A wrong sender therefore marks the
    // test as failed and also keeps the event out of m_events.
    m_dialog->QRPAfterPrint = [this](QObject *sender) {
        QCOMPARE(sender, m_dialog.get());
        m_events << QStringLiteral("QRPAfterPrint");
    };
    m_dialog->QRPAfterPreview
        = [this](QObject *) { m_events << QStringLiteral("QRPAfterPreview"); };
}

void tst_TReportDesignerDialog::cleanup()
{
    m_dialog.reset();
}

QSqlDatabase tst_TReportDesignerDialog::openLargePlan(const QString &connection)
{
    QSqlDatabase db = ReportFixture::openSqlite(m_dir.filePath(connection + ".db"), connection);
    ReportFixture::fill(db);
    ReportFixture::addLargePlan(db, 9, 5, 250);
    return db;
}

void tst_TReportDesignerDialog::largePlanParams(TParams &params, bool &)
{
    QHash<QString, QString> values = ReportFixture::screenValues();
    values.insert(ReportFixture::planValues(QStringLiteral("9")));
    values.insert(QStringLiteral("P_NRLISTAPROD"), QStringLiteral("5"));
    ReportFixture::apply(params, values);
}

// Loads a report, installs a handler with the row's values and saves to the file, whose extension
// picks the format. The dialog is a parameter so that the PostgreSQL test can pass its own; events
// still go to this object's m_events.
void tst_TReportDesignerDialog::runOnce(TReportDesignerDialog &dialog, const QString &report,
    const QVariantMap &overrides, const QString &file)
{
    dialog.LoadReport(QStringLiteral("KRD063"), report);
    // The overrides are captured by value because the handler stays in the dialog after this
    // method returns, when the reference parameter may no longer be valid.
    dialog.BeforeGetQueryParams = [this, overrides](TParams &params, bool &) {
        m_events << QStringLiteral("BeforeGetQueryParams");
        QHash<QString, QString> values = ReportFixture::screenValues();
        // Insert replaces the value under an existing key, so a row names only what differs from
        // the fixture. With P_ORDENA set to "1", that parameter changes and the other screen
        // values stay as they are.
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            values.insert(it.key(), it.value().toString());
        ReportFixture::apply(params, values);
    };
    dialog.SaveAs(file);
}

// The golden column has no extension, as the test adds .txt and .csv. Overrides are applied one by
// one and nothing derives one from another, so a row that changes P_ORDENA also has to give the
// matching P_FILTRO_ORDEM text.
void tst_TReportDesignerDialog::outputsMatchGoldenFiles_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QVariantMap>("overrides");
    QTest::addColumn<QString>("golden");

    QTest::newRow("by product in code order") << byProduct << QVariantMap() << "por-produto";
    QTest::newRow("by product alphabetical without fixed kind")
        << byProduct
        << QVariantMap { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" }, { "P_FIXO", "X" },
               { "P_FILTRO_TIPOS", "Cardápio, Per Capita" } }
        << "por-produto-alfabetica-sem-fixo";
    QTest::newRow("product list narrows the rows")
        << byProduct << QVariantMap { { "P_NRLISTAPROD", "4" } } << "por-produto-lista-4";
    QTest::newRow("blank plan number shows no rows")
        << byProduct << QVariantMap { { "P_NRCONSPLANPROD", "" } } << "por-produto-sem-plano";
    QTest::newRow("by branch and dish") << byBranchAndDish << QVariantMap() << "por-filial-e-prato";
    QTest::newRow("dish range keeps per-capita and fixed rows")
        << byBranchAndDish
        << QVariantMap { { "P_CDPRATINI", "002" }, { "P_CDPRATFIN", "002zzzz" },
               { "P_FILTRO_PRATOS", "002 a 002" }, { "P_CDRECINICIALSEL", "002" },
               { "P_CDRECFINALSEL", "002" } }
        << "por-filial-e-prato-pratos-002";
    QTest::newRow("by branch and dish alphabetical")
        << byBranchAndDish
        << QVariantMap { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" } }
        << "por-filial-e-prato-alfabetica";
    QTest::newRow("shopping list in code order")
        << shoppingList << QVariantMap() << "lista-de-compras";
    QTest::newRow("shopping list alphabetical, accents as a dictionary has them")
        << shoppingList << QVariantMap { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" } }
        << "lista-de-compras-alfabetica";
    QTest::newRow("by branch and service")
        << byBranchAndService << QVariantMap() << "por-filial-e-servico";
    QTest::newRow("by branch and service alphabetical, without per-capita")
        << byBranchAndService
        << QVariantMap { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" },
               { "P_PERCAPITA", "X" }, { "P_FILTRO_TIPOS", "Cardápio, Fixo" } }
        << "por-filial-e-servico-alfabetica-sem-percapita";
}

void tst_TReportDesignerDialog::outputsMatchGoldenFiles()
{
    QFETCH(QString, report);
    QFETCH(QVariantMap, overrides);
    QFETCH(QString, golden);

    // Both formats are saved by the same dialog, one after the other, so this also checks that a
    // second command starts correctly after the first.
    for (const QString &suffix : { QStringLiteral("txt"), QStringLiteral("csv") }) {
        const QString file = m_dir.filePath(golden + u'.' + suffix);
        runOnce(*m_dialog, report, overrides, file);
        compareWithGolden(file, golden + u'.' + suffix);
    }
    // Two saves give two pairs of events. A preview event, a missing pair or a changed order would
    // fail here even if the files were right.
    QCOMPARE(m_events,
        QStringList(
            { "BeforeGetQueryParams", "QRPAfterPrint", "BeforeGetQueryParams", "QRPAfterPrint" }));
}

void tst_TReportDesignerDialog::spreadsheetTotalsEqualThePaper_data()
{
    storedReportsEmbedEveryFont_data();
}

// The XLSX's sheet of totals, read back by a reader, holds every totals line
// of the printed text, caption and unit, with the same numbers.
void tst_TReportDesignerDialog::spreadsheetTotalsEqualThePaper()
{
    QFETCH(QString, report);
    static const char script[] = R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["Totais"]
for row in sheet.iter_rows(min_row=2, values_only=True):
    print("\t".join("%.3f" % v if isinstance(v, (int, float)) else str(v) for v in row))
)";
    const QString xlsx = m_dir.filePath(QStringLiteral("totais.xlsx"));
    m_dialog->SetXlsxTotals(true);
    runOnce(*m_dialog, report, {}, xlsx);
    const QString sheet = run(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), xlsx });
    if (sheet.isEmpty())
        QSKIP("no spreadsheet reader here (python3-openpyxl)");
    const QString text = m_dir.filePath(QStringLiteral("totais.txt"));
    runOnce(*m_dialog, report, {}, text);

    // The paper's totals: a caption line, then a line per further unit.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QStringList paper;
    QString caption;
    const QRegularExpression totalsLine(
        QStringLiteral("^(Total[^:]*:)?\\s+(\\S+)((\\s+[\\d.]+,\\d{3})+)$"));
    for (const QString &line : QString::fromUtf8(readAll(text)).split(u'\n')) {
        const QRegularExpressionMatch match = totalsLine.match(line);
        if (!match.hasMatch() || (match.captured(1).isEmpty() && caption.isEmpty())) {
            caption.clear();
            continue;
        }
        if (!match.captured(1).isEmpty())
            caption = match.captured(1);
        QStringList numbers;
        for (const QString &number : match.captured(3).split(u' ', Qt::SkipEmptyParts))
            numbers << QString::number(brazil.toDouble(number), 'f', 3);
        paper << caption + u'\t' + match.captured(2) + u'\t' + numbers.join(u'\t');
    }
    QStringList sheetLines;
    for (const QString &line : sheet.split(u'\n', Qt::SkipEmptyParts)) {
        QStringList cells = line.split(u'\t');
        // The sheet names the group after its caption; the paper has it above.
        cells[0] = cells.at(0).section(u':', 0, 0) + u':';
        sheetLines << cells.join(u'\t');
    }
    QVERIFY(paper.size() >= 3);
    QCOMPARE(sheetLines, paper);
}

void tst_TReportDesignerDialog::spreadsheetMatchesGoldenFiles_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QVariantMap>("overrides");
    QTest::addColumn<QString>("golden");
    QTest::newRow("shopping list, accents in pt-BR order")
        << shoppingList << QVariantMap { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" } }
        << "lista-de-compras-alfabetica.xlsx.txt";
    QTest::newRow("by branch and dish")
        << byBranchAndDish << QVariantMap() << "por-filial-e-prato.xlsx.txt";
    QTest::newRow("by branch and service")
        << byBranchAndService << QVariantMap() << "por-filial-e-servico.xlsx.txt";
    // The paper shortens a long list; the sheet has it whole, one name a row.
    QTest::newRow("a long list of branches in full")
        << byBranchAndDish
        << QVariantMap { { "P_FILTRO_FILIAIS", "6 filiais: 0001 - Hospital Central, ..." },
               { "P_LISTA_FILIAIS",
                   "0001 - Hospital Central\n0002 - Refinaria Norte\n0003 - Usina Leste\n"
                   "0004 - Escola Sul (rescindida)\n0005 - Porto Oeste\n0006 - Mina Norte" } }
        << "por-filial-e-prato-lista-completa.xlsx.txt";
}

// The spreadsheet export read back by a real reader: typed cells, codes as
// texts with their pictures, the caption row frozen with its filter, the
// filters block on the second sheet.
void tst_TReportDesignerDialog::spreadsheetMatchesGoldenFiles()
{
    QFETCH(QString, report);
    QFETCH(QVariantMap, overrides);
    QFETCH(QString, golden);
    const QString file = m_dir.filePath(QStringLiteral("planilha.xlsx"));
    runOnce(*m_dialog, report, overrides, file);
    const QString cells = spreadsheetCells(file);
    if (cells.isEmpty())
        QSKIP("no spreadsheet reader: install python3-openpyxl (scripts/install-deps.sh does)");
    // The comparison helper takes a path, so the listing goes through a file first.
    const QString read = m_dir.filePath(QStringLiteral("planilha.txt"));
    QFile text(read);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(cells.toUtf8());
    // Closing writes out what is still buffered. The helper opens the file again by its path and
    // could otherwise read a shortened text.
    text.close();
    compareWithGolden(read, golden);
}

void tst_TReportDesignerDialog::eventReceivesDeclaredParametersWithDefaults()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    QStringList names;
    QVariantList defaults;
    bool valueSeen = false;
    m_dialog->BeforeGetQueryParams = [&](TParams &params, bool &value) {
        valueSeen = value;
        for (int i = 0; i < params.Count(); ++i) {
            names << params.Items(i).Name();
            defaults << params.Items(i).Value();
        }
        QVERIFY(ExistParam(params, QStringLiteral("p_nrconsplanprod")));
        QVERIFY(!ExistParam(params, QStringLiteral("P_NAO_DECLARADO")));
    };
    m_dialog->SaveAs(m_dir.filePath(QStringLiteral("defaults.txt")));

    QVERIFY(valueSeen);
    QCOMPARE(names,
        QStringList({ "P_DTINICIAL", "P_DTFINAL", "P_CDPRATINI", "P_CDPRATFIN", "P_TAMNIV",
            "P_NRLISTAPROD", "P_CDRECINICIALSEL", "P_CDRECFINALSEL", "P_ORDENA", "P_NRCONSPLANPROD",
            "P_CARDAPIO", "P_FIXO", "P_PERCAPITA", "P_FILTRO_PERIODO", "P_FILTRO_GRUPO",
            "P_FILTRO_FILIAIS", "P_FILTRO_SERVICOS", "P_FILTRO_PRODUTOS", "P_LISTA_FILIAIS",
            "P_LISTA_SERVICOS", "P_LISTA_PRODUTOS", "P_FILTRO_PRATOS", "P_FILTRO_TIPOS",
            "P_FILTRO_ORDEM", "P_OPERADOR", "P_FILIAL_SESSAO" }));
    QCOMPARE(defaults.at(3), QVariant(QStringLiteral("zzzzzzzzzz")));
    QCOMPARE(defaults.at(4), QVariant(qlonglong(3)));
    QVERIFY(defaults.at(9).isNull()); // an integer without default is null
    QCOMPARE(defaults.at(10), QVariant(QStringLiteral("C")));
}

// A handler that sets the bool to false cancels without an error: SaveAs returns normally, raises
// no after-print event and creates no file.
void tst_TReportDesignerDialog::falseValueEndsCommandQuietly()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    m_dialog->BeforeGetQueryParams = [this](TParams &, bool &value) {
        m_events << QStringLiteral("BeforeGetQueryParams");
        value = false;
    };
    const QString file = m_dir.filePath(QStringLiteral("cancelled.txt"));
    m_dialog->SaveAs(file);
    QCOMPARE(m_events, QStringList { "BeforeGetQueryParams" });
    QVERIFY(!QFile::exists(file));
}

// An exception thrown by the handler has to come out of SaveAs as it was thrown, not turned into a
// ReportError. This handler records nothing, so the empty list shows that no after-print event
// followed.
void tst_TReportDesignerDialog::exceptionFromEventStopsCommand()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    m_dialog->BeforeGetQueryParams
        = [](TParams &, bool &) { throw std::runtime_error("plano recusado"); };
    const QString file = m_dir.filePath(QStringLiteral("refused.csv"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_dialog->SaveAs(file));
    QVERIFY(m_events.isEmpty());
    QVERIFY(!QFile::exists(file));
}

void tst_TReportDesignerDialog::undeclaredPlaceholderIsReported()
{
    ReportDefinition def = ReportDefinition::blank(QStringLiteral("Teste"));
    // The placeholder is absent from the declared parameters of the blank report. Only the SQLite
    // text is set, as this test runs on the SQLite fixture.
    def.queries.first().sqlite
        = QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_FILIAL");
    m_dialog->SetReport(QStringLiteral("KRD063"), QStringLiteral("Teste"), def);
    try {
        m_dialog->SaveAs(m_dir.filePath(QStringLiteral("undeclared.txt")));
        // QFAIL records the failure and returns from the test; it does not throw, so the catch
        // below cannot hide it.
        QFAIL("the run should have failed");
    } catch (const ReportError &error) {
        QCOMPARE(error.message(),
            QStringLiteral(
                "A consulta \"main\" usa o parâmetro :P_FILIAL, que o relatório não declara."));
    }
    // The event comes before the placeholder is checked, so it is recorded once, and no
    // after-print event follows the error.
    QCOMPARE(m_events, QStringList { "BeforeGetQueryParams" });
}

// In the messages %1 stands for the temporary folder, whose path is known only at run time. The
// unknown extension is reported with the bare file name, the missing folder with full paths.
void tst_TReportDesignerDialog::refusedFileEndsCommandBeforeEvent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown extension")
        << "relatorio.docx"
        << "O relatório não pode ser gravado como "
           "\"relatorio.docx\": use um arquivo .pdf, .xlsx, .csv ou .txt.";
    QTest::newRow("folder that does not exist")
        << "nao-existe/relatorio.csv"
        << "Não foi possível gravar o arquivo \"%1/nao-existe/relatorio.csv\": "
           "a pasta \"%1/nao-existe\" não existe.";
}

void tst_TReportDesignerDialog::refusedFileEndsCommandBeforeEvent()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    try {
        m_dialog->SaveAs(m_dir.filePath(file));
        QFAIL("the save should have been refused");
    } catch (const ReportError &error) {
        // replace() handles both rows: it fills in every %1 of the folder message and leaves the
        // other, which has none, as it is, where arg() would print a warning.
        QCOMPARE(error.message(), QString(message).replace(QStringLiteral("%1"), m_dir.path()));
    }
    // The file name is refused first, so the user is not asked for parameters of a report that
    // could not be written.
    QVERIFY(m_events.isEmpty());
}

void tst_TReportDesignerDialog::storedReportsEmbedEveryFont_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("by product") << byProduct;
    QTest::newRow("by branch and dish") << byBranchAndDish;
    QTest::newRow("shopping list") << shoppingList;
    QTest::newRow("by branch and service") << byBranchAndService;
}

// Every stored report's PDF carries its fonts, in the family it names, and
// the metadata and colour profile of PDF/A-2b.
void tst_TReportDesignerDialog::storedReportsEmbedEveryFont()
{
    QFETCH(QString, report);
    const QString file = m_dir.filePath(QStringLiteral("fontes.pdf"));
    runOnce(*m_dialog, report, {}, file);
    QCOMPARE(pdfFaults(file), QString());
    const QString fonts = run(QStringLiteral("pdffonts"), { file });
    QVERIFY2(fonts.contains(QStringLiteral("+LiberationSans ")), qPrintable(fonts));
    QVERIFY2(fonts.contains(QStringLiteral("+LiberationSans-Bold ")), qPrintable(fonts));
    // Written for PDF/A-2b: its metadata says so (no validator here checks the rest).
    const QString metadata = run(QStringLiteral("pdfinfo"), { QStringLiteral("-meta"), file });
    QVERIFY2(
        metadata.contains(QStringLiteral("<pdfaid:part>2</pdfaid:part>")), qPrintable(metadata));
    QVERIFY2(pdfText(file).contains(report == byBranchAndService ? QStringLiteral("Serviço")
                                                                 : QStringLiteral("Código")),
        qPrintable(pdfText(file)));
}

void tst_TReportDesignerDialog::everyPageAfterTheFirstIsNamed_data()
{
    storedReportsEmbedEveryFont_data();
}

// A loose page says what it is: every page after the first starts with the
// report's title and its period, read back from the PDF page by page; only
// the first page has the title band and the filters block.
void tst_TReportDesignerDialog::everyPageAfterTheFirstIsNamed()
{
    QFETCH(QString, report);
    const QString connection = QStringLiteral("named-") + QTest::currentDataTag();
    QSqlDatabase big = openLargePlan(connection);
    {
        TReportDesignerDialog dialog;
        dialog.SetDatabase(big);
        dialog.LoadReport(QStringLiteral("KRD063"), report);
        dialog.BeforeGetQueryParams = largePlanParams;
        const QString file = m_dir.filePath(connection + ".pdf");
        dialog.SaveAs(file);
        const int pages = pdfPages(file);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString title = dialog.Report().title;
        const QRegularExpression heading(QRegularExpression::escape(title)
            + QStringLiteral(" +Período: 01/03/2025 a 31/03/2025\n"));
        for (int page = 1; page <= pages; ++page) {
            const QString text = run(QStringLiteral("pdftotext"),
                { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), QStringLiteral("-layout"), file, QStringLiteral("-") });
            const QString firstLine = text.section(u'\n', 0, 0).trimmed() + u'\n';
            QCOMPARE(text.contains(QStringLiteral("Impresso em:")), page == 1);
            if (page == 1)
                QCOMPARE(firstLine, title + u'\n');
            else
                QVERIFY2(heading.match(text.section(u'\n', 0, 0) + u'\n').hasMatch(),
                    qPrintable(QStringLiteral("page %1: %2").arg(page).arg(text.left(300))));
        }

        // The text in pages: the same pages, a form feed between two, each
        // after the first under the same heading.
        const QString textFile = m_dir.filePath(connection + ".txt");
        dialog.SetTextPages(true);
        dialog.SaveAs(textFile);
        const QStringList textPages = QString::fromUtf8(readAll(textFile)).split(u'\f');
        QCOMPARE(textPages.size(), pages);
        for (int page = 1; page <= pages; ++page) {
            const QString &text = textPages.at(page - 1);
            QVERIFY2(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(pages)),
                qPrintable(text.right(200)));
            QCOMPARE(text.contains(QStringLiteral("Impresso em:")), page == 1);
            if (page > 1)
                QVERIFY2(heading.match(text.section(u'\n', 0, 0) + u'\n').hasMatch(),
                    qPrintable(text.left(300)));
        }
    }
    big = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
}

void tst_TReportDesignerDialog::textKeepsItsColumns_data()
{
    storedReportsEmbedEveryFont_data();
}

// A product name of 50 characters and a quantity of 9 digits keep the text's
// columns: every product line and every totals line ends in one column, the
// name is cut within its column where it does not fit, and the filter lines
// are no wider than the table.
void tst_TReportDesignerDialog::textKeepsItsColumns()
{
    QFETCH(QString, report);
    const QString name = QStringLiteral("Alcatra bovina em cubos de primeira, peça limpa 5k");
    QCOMPARE(name.size(), 50);
    const QString connection = QStringLiteral("columns-") + QTest::currentDataTag();
    QSqlDatabase db = ReportFixture::openSqlite(m_dir.filePath(connection + ".db"), connection);
    ReportFixture::fill(db);
    ReportFixture::exec(db,
        QStringLiteral("UPDATE PRODUTO SET NMPRODUTO = '%1' WHERE CDPRODUTO = 'P03'").arg(name));
    for (const char *table : { "CONSPLAN", "CONSPLANSERV" })
        ReportFixture::exec(db,
            QStringLiteral("UPDATE %1 SET QTCONSUMO = 123456789.125 WHERE NRCONSPLAN = 7"
                           " AND NRLINHA = 1")
                .arg(QLatin1String(table)));
    ReportFixture::exec(db, QStringLiteral("DELETE FROM CONSPLANPROD WHERE NRCONSPLAN = 7"));
    ReportFixture::sumByProduct(db, 7);
    {
        TReportDesignerDialog dialog;
        dialog.SetDatabase(db);
        const QString file = m_dir.filePath(connection + ".txt");
        runOnce(dialog, report, {}, file);
        const QStringList lines = QString::fromUtf8(readAll(file)).split(u'\n');
        const QRegularExpression productLine(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d "));
        qsizetype tableWidth = 0;
        for (const QString &line : lines) {
            if (line.startsWith(QStringLiteral("-----")))
                tableWidth = std::max(tableWidth, line.size());
        }
        QVERIFY(tableWidth > 0);
        int products = 0;
        bool longNameSeen = false;
        bool bigQuantitySeen = false;
        for (const QString &line : lines) {
            const bool totals = line.startsWith(QStringLiteral("Total"));
            if (!productLine.match(line).hasMatch() && !totals)
                continue;
            ++products;
            // Lines end one blank before the table's edge, in the last column.
            QVERIFY2(line.size() == tableWidth - 1, qPrintable(line));
            longNameSeen = longNameSeen || line.contains(name.left(20));
            bigQuantitySeen = bigQuantitySeen || line.contains(QStringLiteral("123.456.7"));
        }
        QVERIFY(products > 5);
        QVERIFY(longNameSeen);
        QVERIFY(bigQuantitySeen);
        for (const QString &line : lines)
            QVERIFY2(line.size() <= tableWidth, qPrintable(line));
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
}

void tst_TReportDesignerDialog::pdfHasExpectedPageCount_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("font"); // a pattern of pdffonts' line: "yes" when embedded
    QTest::newRow("Liberation Sans written directly, a subset embedded")
        << "Liberation Sans" << byProduct
        << "[A-Z]{6}\\+LiberationSans-Bold TrueType WinAnsi yes yes";
    QTest::newRow("other font embedded") << "DejaVu Sans" << byProduct << "DejaVuSans.* yes";
    QTest::newRow("text outside WinAnsi: fonts embedded")
        << "Liberation Sans" << QStringLiteral("Consumo \u2192 produto") << "LiberationSans.* yes";
}

void tst_TReportDesignerDialog::pdfHasExpectedPageCount()
{
    QFETCH(QString, family);
    QFETCH(QString, title);
    QFETCH(QString, font);
    const QString connection = QStringLiteral("big-") + QTest::currentDataTag();
    QSqlDatabase big = openLargePlan(connection);
    {
        TReportDesignerDialog dialog;
        dialog.SetDatabase(big);
        dialog.LoadReport(QStringLiteral("KRD063"), byProduct);
        ReportDefinition def = dialog.Report();
        def.fontFamily = family;
        def.title = title;
        dialog.SetReport(QStringLiteral("KRD063"), QString(), def);
        dialog.BeforeGetQueryParams = largePlanParams;
        const QString file = m_dir.filePath(connection + ".pdf");
        dialog.SaveAs(file);

        // 250 lines under one group header, then its totals line and the
        // report's: 57 lines on the first page (under the title band and the
        // group header), 62 on each next one, 7 and the totals on the fifth.
        QCOMPARE(dialog.LastPageCount(), 5);
        QCOMPARE(pdfPages(file), 5);
        const auto pageText = [&](const QString &page) {
            return run(QStringLiteral("pdftotext"),
                { QStringLiteral("-f"), page, QStringLiteral("-l"), page, QStringLiteral("-layout"),
                    file, QStringLiteral("-") });
        };
        QVERIFY(pageText(QStringLiteral("1")).contains(title)); // text stays text
        const QString second = pageText(QStringLiteral("2"));
        QVERIFY2(second.contains(QStringLiteral("Página 2 de 5")), qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("Per Capita"))); // the column captions repeat
        // The page's heading names the report and its period; the filters
        // block stays on the first page.
        QVERIFY(second.contains(title));
        QVERIFY(second.contains(QStringLiteral("Período: 01/03/2025 a 31/03/2025")));
        QVERIFY(!second.contains(QStringLiteral("Impresso em:")));
        const QString fonts = run(QStringLiteral("pdffonts"), { file }).simplified();
        QVERIFY2(QRegularExpression(font).match(fonts).hasMatch(), qPrintable(fonts));
        QCOMPARE(pdfFaults(file), QString());
    }
    big = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
}

// The test sets up no printer and expects Print() to offer a PDF file instead. The title is copied
// out of the file dialog and compared afterwards, since the dialog no longer exists for the test
// once Print() returns.
void tst_TReportDesignerDialog::printWithoutPrinterWritesChosenPdf()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
    const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
    QString title;
    // Has to come before Print(), because the file dialog opens inside that call. Capturing by
    // reference works for the same reason: the locals are still alive when the callback runs.
    answerNextDialog<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        typeFileNameAndAccept(dialog, file);
    });
    m_dialog->Print();

    QCOMPARE(title, QStringLiteral("Não há impressora configurada: imprimir em PDF"));
    QCOMPARE(m_events, QStringList({ "BeforeGetQueryParams", "QRPAfterPrint" }));
    QCOMPARE(pdfPages(file), 1);
    const QString text = run(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), file, QStringLiteral("-") });
    QVERIFY(text.contains(QStringLiteral("Filial 0002 - Refinaria Norte")));
}

void tst_TReportDesignerDialog::printWithoutPrinterProposesNameInExistingFolder_data()
{
    QTest::addColumn<bool>("hasDocuments");
    QTest::newRow("documents folder exists") << true;
    QTest::newRow("no documents folder: home") << false;
}

// Points HOME at an empty temporary folder so that the row, not the machine, decides whether a
// documents folder exists. The proposal is accepted unchanged, and the PDF must really be written
// there.
void tst_TReportDesignerDialog::printWithoutPrinterProposesNameInExistingFolder()
{
    QFETCH(bool, hasDocuments);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (hasDocuments)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // A user-dirs.dirs file in the configuration folder can name another documents folder, so that
    // folder is moved into the temporary home too.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // Declared after home, so it runs before that folder is deleted, and it also runs when a
    // failed check returns early. Later tests then see the real environment again.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        // A null value means the variable was not set. Putting it back as an empty string would
        // leave it set, so it is removed instead.
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    m_dialog->LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
    QString proposed;
    answerNextDialog<QFileDialog>([&](QFileDialog *dialog) {
        // value(0) gives an empty string if nothing is selected, where an index would be out of
        // range.
        proposed = dialog->selectedFiles().value(0);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // the proposal as it is
    });
    m_dialog->Print();

    const QString folder = hasDocuments ? home.filePath(QStringLiteral("Documents")) : home.path();
    QCOMPARE(proposed, folder + u'/' + byBranchAndDish + QStringLiteral(".pdf"));
    QCOMPARE(pdfPages(proposed), 1);
}

// The folder is checked after the user has chosen the name but before the parameters event, so the
// error arrives with no event recorded.
void tst_TReportDesignerDialog::printIntoMissingFolderSaysSo()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
    const QString file = m_dir.filePath(QStringLiteral("nao-existe/impresso.pdf"));
    answerNextDialog<QFileDialog>(
        [&](QFileDialog *dialog) { typeFileNameAndAccept(dialog, file); });
    try {
        m_dialog->Print();
        QFAIL("the print should have been refused");
    } catch (const ReportError &error) {
        QCOMPARE(error.message(),
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
                .arg(file, m_dir.filePath(QStringLiteral("nao-existe"))));
    }
    QVERIFY(m_events.isEmpty());
}

void tst_TReportDesignerDialog::previewClosedRaisesAfterPreview()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    int previewPages = -1;
    bool previewOpenAtEvent = true;
    QPointer<ReportPreview> shown;
    answerNextDialog<ReportPreview>([&](ReportPreview *dialog) {
        shown = dialog;
        // Closed once it has laid out every page in the background.
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->pageCountKnown(); }, 60000));
        previewPages = dialog->pagesLaidOut();
        dialog->close();
    });
    m_dialog->QRPAfterPreview = [&](QObject *) {
        previewOpenAtEvent = shown && shown->isVisible();
        m_events << QStringLiteral("QRPAfterPreview");
    };
    m_dialog->Preview();

    QCOMPARE(m_events, QStringList({ "BeforeGetQueryParams", "QRPAfterPreview" }));
    QVERIFY(!previewOpenAtEvent);
    QCOMPARE(previewPages, 1);
    QCOMPARE(m_dialog->LastPageCount(), 1);
    QCOMPARE(ReportPageStore::pagesHeld(), 0);
    QCOMPARE(ReportCursor::openCount(), 0);
}

void tst_TReportDesignerDialog::cancelledSaveWritesNoFile_data()
{
    QTest::addColumn<QString>("suffix");
    // The stage travels as an int, a type that test columns accept without further declaration,
    // and is compared as an int in the callback.
    QTest::addColumn<int>("stage");
    QTest::newRow("text while reading") << "txt" << int(ReportProgress::Stage::Reading);
    QTest::newRow("csv while writing") << "csv" << int(ReportProgress::Stage::Writing);
    QTest::newRow("pdf while laying out") << "pdf" << int(ReportProgress::Stage::Layout);
    QTest::newRow("pdf while writing") << "pdf" << int(ReportProgress::Stage::Writing);
}

// Cancels a save from inside its own progress callback, at the stage the row names. The existing
// file must keep its contents, whichever stage had been reached.
void tst_TReportDesignerDialog::cancelledSaveWritesNoFile()
{
    QFETCH(QString, suffix);
    QFETCH(int, stage);
    m_dialog->LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
    const QString file = m_dir.filePath(QStringLiteral("cancelado.") + suffix);
    {
        // The block closes the file before the save starts, so "anterior" is on disk and no handle
        // is left open.
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("anterior");
    }
    m_dialog->RunControl().setProgressCallback([&](const ReportProgress &progress) {
        if (int(progress.stage) == stage)
            m_dialog->RunControl().cancel();
    });
    QVERIFY_THROWS_EXCEPTION(ReportCancelled, m_dialog->SaveAs(file));
    // The parameters were asked for, but a cancelled save does not count as printed.
    QCOMPARE(m_events, QStringList { "BeforeGetQueryParams" });
    QCOMPARE(readAll(file), QByteArray("anterior"));
    // The trailing * also matches names that extend the target's, such as a partial file written
    // beside it. Only the target itself may be left.
    QCOMPARE(
        QDir(m_dir.path()).entryList({ QStringLiteral("cancelado.") + suffix + u'*' }, QDir::Files),
        QStringList { QStringLiteral("cancelado.") + suffix });
    QCOMPARE(ReportPageStore::pagesHeld(), 0);
    QCOMPARE(ReportCursor::openCount(), 0);

    // The next command runs again.
    m_dialog->RunControl().setProgressCallback(nullptr);
    // With the callback removed, nothing cancels this run. It shows that the earlier cancel() does
    // not carry over and that the old contents are replaced once a save completes.
    m_dialog->SaveAs(file);
    QVERIFY(readAll(file) != QByteArray("anterior"));
}

// Only the PDF has a layout stage; text and CSV go from reading straight to writing.
void tst_TReportDesignerDialog::progressGoesThroughTheStages_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("stages");
    const QString reading = ReportProgress::stageText(ReportProgress::Stage::Reading);
    const QString layout = ReportProgress::stageText(ReportProgress::Stage::Layout);
    const QString writing = ReportProgress::stageText(ReportProgress::Stage::Writing);
    QTest::newRow("pdf") << "pdf" << QStringList { reading, layout, writing };
    QTest::newRow("text") << "txt" << QStringList { reading, writing };
    QTest::newRow("csv") << "csv" << QStringList { reading, writing };
}

void tst_TReportDesignerDialog::progressGoesThroughTheStages()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, stages);
    // Expected and observed stages both come from stageText(), so a wrong text would match itself.
    // These two literals tie the first and last to the wording the user sees.
    QCOMPARE(stages.first(), QStringLiteral("Lendo os dados do relatório"));
    QCOMPARE(stages.last(), QStringLiteral("Gerando o arquivo"));
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    QStringList seen;
    m_dialog->RunControl().setProgressCallback([&](const ReportProgress &progress) {
        const QString text = ReportProgress::stageText(progress.stage);
        // Progress may be reported many times within a stage, so repeats in a row count once:
        // reading, reading, writing becomes reading, writing. A return to an earlier stage would
        // still be added and fail the comparison.
        if (seen.isEmpty() || seen.last() != text)
            seen << text;
    });
    m_dialog->SaveAs(m_dir.filePath(QStringLiteral("etapas.") + suffix));
    QCOMPARE(seen, stages);
}

void tst_TReportDesignerDialog::designerPreviewIsPreviewCommand()
{
    m_dialog->LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
    bool previewOverDesigner = false;
    const QStringList opened { "BeforeGetQueryParams" }; // the live preview's run
    answerNextReadyDesigner([&](ReportDesigner *designer) {
        answerNextDialog<ReportPreview>([&](ReportPreview *preview) {
            previewOverDesigner = preview->parentWidget() == designer;
            preview->close();
        });
        designer->preview();
        QCOMPARE(m_events, opened + QStringList({ "BeforeGetQueryParams", "QRPAfterPreview" }));
        designer->reject();
    });
    QVERIFY(!m_dialog->Edit()); // closed without saving
    QVERIFY(previewOverDesigner);
    QCOMPARE(m_events,
        opened + QStringList({ "BeforeGetQueryParams", "QRPAfterPreview", "QRPAfterPreview" }));
    QVERIFY(!m_dialog->ActiveDesigner());
}

// The live preview asks for the parameters (the form makes its plan) as the
// designer opens and at each "Atualizar", ends each run before asking again,
// and the last one when the designer closes: every plan it asked for is
// removed. A report that declares no parameters, or a dialog with nobody to
// ask, opens without asking.
void tst_TReportDesignerDialog::livePreviewRunEndsWithTheDesigner_data()
{
    QTest::addColumn<bool>("declared");
    QTest::addColumn<bool>("handler");
    QTest::newRow("declared parameters") << true << true;
    QTest::newRow("no parameters") << false << true;
    QTest::newRow("no handler") << true << false;
}

void tst_TReportDesignerDialog::livePreviewRunEndsWithTheDesigner()
{
    QFETCH(bool, declared);
    QFETCH(bool, handler);
    m_dialog->LoadReport(QStringLiteral("KRD063"), byBranchAndDish);
    if (!declared) {
        ReportDefinition def = m_dialog->Report();
        def.parameters.clear();
        m_dialog->SetReport(m_dialog->ReportCode(), m_dialog->ReportName(), def);
    }
    if (!handler)
        m_dialog->BeforeGetQueryParams = nullptr;
    const bool asks = declared && handler;
    const QStringList before = asks ? QStringList { "BeforeGetQueryParams" } : QStringList();
    int pagesShown = 0;
    answerNextReadyDesigner([&](ReportDesigner *designer) {
        QCOMPARE(m_events, before);
        pagesShown = designer->livePreview()->pagesLaidOut();
        QPushButton *renew = nullptr;
        for (QPushButton *button : designer->livePreview()->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Atualizar"))
                renew = button;
        }
        QVERIFY(renew);
        auto *side
            = qobject_cast<QTabWidget *>(renew->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(side);
        side->setCurrentWidget(designer->livePreview());
        QTest::mouseClick(renew, Qt::LeftButton);
        if (!handler) {
            QCOMPARE(m_events, QStringList());
        } else if (asks) {
            QCOMPARE(m_events,
                QStringList({ "BeforeGetQueryParams", "QRPAfterPreview", "BeforeGetQueryParams" }));
        } else {
            QCOMPARE(m_events, QStringList({ "BeforeGetQueryParams" }));
        }
        designer->reject();
    });
    QVERIFY(!m_dialog->Edit());
    QCOMPARE(pagesShown >= 1, asks);
    if (!handler)
        QCOMPARE(m_events, QStringList { "QRPAfterPreview" }); // the run on the defaults
    else
        QCOMPARE(m_events.count(QStringLiteral("BeforeGetQueryParams")),
            m_events.count(QStringLiteral("QRPAfterPreview")));
}

// Fills an empty PostgreSQL database with the same fixture and compares with the golden files the
// SQLite tests use. Agreement between the engines follows from both matching the same files.
void tst_TReportDesignerDialog::postgresGivesSameOutput()
{
    TestDatabase pg(QStringLiteral("postgresql"), TestDatabase::Content::Empty);
    KRD_REQUIRE_DATABASE(pg);
    {
        QSqlDatabase db = DatabaseUrl::parse(pg.url()).open(QStringLiteral("pg"));
        ReportFixture::fill(db);
        TReportDesignerDialog dialog;
        dialog.SetDatabase(db);
        // This dialog does not come from init(), so the fixed moment has to be set again or the
        // dated outputs would not match.
        dialog.SetNow(QDateTime(QDate(2025, 3, 3), QTime(7, 30)));
        const struct
        {
            QString report;
            QVariantMap overrides;
            QString golden;
        } cases[] = {
            { byProduct, {}, QStringLiteral("por-produto") },
            { byProduct,
                { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" }, { "P_FIXO", "X" },
                    { "P_FILTRO_TIPOS", "Cardápio, Per Capita" } },
                QStringLiteral("por-produto-alfabetica-sem-fixo") },
            { byProduct, { { "P_NRCONSPLANPROD", "" } }, QStringLiteral("por-produto-sem-plano") },
            { byBranchAndDish,
                { { "P_CDPRATINI", "002" }, { "P_CDPRATFIN", "002zzzz" },
                    { "P_FILTRO_PRATOS", "002 a 002" }, { "P_CDRECINICIALSEL", "002" },
                    { "P_CDRECFINALSEL", "002" } },
                QStringLiteral("por-filial-e-prato-pratos-002") },
            // The same pt-BR order of names on both engines.
            { byBranchAndDish, { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" } },
                QStringLiteral("por-filial-e-prato-alfabetica") },
            { shoppingList, { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" } },
                QStringLiteral("lista-de-compras-alfabetica") },
            { byBranchAndService, {}, QStringLiteral("por-filial-e-servico") },
            { byBranchAndService,
                { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" }, { "P_PERCAPITA", "X" },
                    { "P_FILTRO_TIPOS", "Cardápio, Fixo" } },
                QStringLiteral("por-filial-e-servico-alfabetica-sem-percapita") },
        };
        // One dialog serves all cases; runOnce loads the report and replaces the handler each
        // time, so no override passes from one case to the next.
        for (const auto &c : cases) {
            for (const QString &suffix : { QStringLiteral("txt"), QStringLiteral("csv") }) {
                // The "pg-" prefix keeps these outputs apart from those of the SQLite tests in the
                // same folder, so a stale file cannot be compared by mistake.
                const QString file
                    = m_dir.filePath(QStringLiteral("pg-") + c.golden + u'.' + suffix);
                runOnce(dialog, c.report, c.overrides, file);
                compareWithGolden(file, c.golden + u'.' + suffix);
            }
        }
        db.close();
    }
    // Comes after the block, when both the dialog and db have given up their handles to the
    // connection.
    QSqlDatabase::removeDatabase(QStringLiteral("pg"));
}

// Supplies main() with the application object that the dialogs need. The .moc include after it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(tst_TReportDesignerDialog)
#include "tst_TReportDesignerDialog.moc"
