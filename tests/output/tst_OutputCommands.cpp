// The output commands of the form, used as a person uses them: a filter
// fault stops each command before anything is prepared; valid filters run
// the demo report "Consumo planejado por produto" on a real plan made by the
// server, whose rows reach the printed, previewed and saved output and are
// removed from the server's tables afterwards.

#include "platform/reports/CodePicture.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/dadosgerrel/TSaveDialog.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/DesignerAnswerer.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/PdfText.h"
#include "tests/common/RecordingSink.h"
#include "tests/output/OpenedForm.h"
#include "tests/shell/EchoCalls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLocale>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

using Access = PesqConsProdTestAccess;

namespace {

// findText() must match this text in cbbReportNames. If it doesn't, it gives -1 and no report is
// selected.
const QString byProduct = QStringLiteral("Consumo planejado por produto");

// Rejects every dialog that opens while it runs, and remembers it.
class DialogRefuser
{
public:
    // A timer is needed because a modal dialog holds up the test code in its own event loop, where
    // timers still fire. Every 10 ms the visible dialogs are noted and rejected; rejecting hides
    // them, so the next tick passes over them.
    DialogRefuser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible()) {
                    opened << QString::fromLatin1(dialog->metaObject()->className());
                    dialog->reject();
                }
            }
        });
        m_timer.start();
    }

    // Class names in the order the dialogs were met. An empty list means that no tick found a
    // dialog open.
    QStringList opened;

private:
    QTimer m_timer;
};

// One product line of the report: its quantities by kind of consumption.
struct PlannedProduct
{
    QString code; // CDARVPROD
    double menu = 0;
    double perCapita = 0;
    double fixed = 0;
    // Summed by the query over all rows of the product, not added up from the three fields above.
    double total = 0;
};

// Three decimals in Brazilian style: 1234.5 gives "1.234,500" when grouped and "1234,500" when
// not.
QString quantity(double value, bool grouped)
{
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    if (!grouped)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 3);
}

// A product code as the reports show it: with the session's code picture.
QString shownCode(const QString &code)
{
    return CodePicture::apply(code, QString::fromLatin1(DemoLoader::productPicture));
}

// The lines of a CSV file of the reports (a byte-order mark, "\r\n" after each line).
QStringList csvLines(const QString &file)
{
    QFile csv(file);
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = csv.readAll();
    // A missing mark gives the same empty list as an unreadable file, so the caller's comparison
    // of the header line fails in both cases.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    // The mark is three bytes long. Skipping empty parts drops the piece after the last "\r\n", so
    // the size is the header plus one line per product.
    return QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The values of one line, texts without their quotes (the demo's have no ";").
QStringList csvValues(const QString &line)
{
    QStringList values = line.split(u';');
    for (QString &value : values) {
        // The outer quotes go first, then each doubled quote inside becomes a single one: "a
        // ""b""" turns into a "b".
        if (value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2)
                        .replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return values;
}

} // namespace

class tst_OutputCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterFaultStopsTheCommand_data();
    void filterFaultStopsTheCommand();
    void outputHoldsThePlannedRows_data();
    void outputHoldsThePlannedRows();
    void saveDialogChoiceReachesTheFile_data();
    void saveDialogChoiceReachesTheFile();

private:
    void useEcho();
    // The leaf products of `plan` read straight from CONSPLANPROD (the only
    // table by product the report's plan holds), menu rows of
    // the dishes from `firstDish` to `lastDish` only (all when both are blank).
    QList<PlannedProduct> plannedProducts(
        qlonglong plan, const QString &firstDish, const QString &lastDish) const;
    int rowsOf(const char *table, const char *key, qlonglong number) const;

    ScreenFixture fixture;
    QTemporaryDir dir;
    std::unique_ptr<EchoCalls> echo;
    std::unique_ptr<RecordingSink> sink;
    // Becomes null by itself once the form is deleted, so it never dangles between tests.
    QPointer<TfrmPesqConsProd> form;
};

void tst_OutputCommands::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.failure()));
    echo = std::make_unique<EchoCalls>(fixture.server().host(), fixture.server().port(),
        QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
}

void tst_OutputCommands::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    echo->take();
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    QTRY_COMPARE_WITH_TIMEOUT(form->cbbReportNames->count(), 4, 60000);
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(byProduct));
    // Valid filters: the demo week of branch 0001, all products, every kind.
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);
}

// Qt Test runs this after a failed row too, so the next row starts with no form or session left
// over.
void tst_OutputCommands::cleanup()
{
    closeOpenedForm(form);
    fixture.endSession();
    sink.reset();
}

// Moves the form's connection to the echo object, so that a call made by a command would show up
// in echo->take(). It needs the form that init() opened.
void tst_OutputCommands::useEcho()
{
    form->netPesqConsProd->SetServerName(QStringLiteral("Test.Echo"));
    form->netPesqConsProd->Open();
    QVERIFY(form->netPesqConsProd->Connected());
}

// Gives one entry per product code, sorted by code, which is the order the CSV check relies on
// when it pairs lines by position.
QList<PlannedProduct> tst_OutputCommands::plannedProducts(
    qlonglong plan, const QString &firstDish, const QString &lastDish) const
{
    const bool allDishes = firstDish.isEmpty() && lastDish.isEmpty();
    QSqlQuery query(fixture.session().database());
    // The dish range limits menu rows ('C') only, both ends included. With 0010001 to 0050001, a
    // menu row of dish 0060001 is left out, while 'P' and 'F' rows count whatever their dish. A
    // product with nothing but menu rows outside the range gets no entry at all.
    query.prepare(
        QStringLiteral("SELECT P.CDARVPROD,"
                       "       SUM(CASE WHEN C.IDTIPOCONS = 'C' THEN C.QTCONSUMO ELSE 0 END),"
                       "       SUM(CASE WHEN C.IDTIPOCONS = 'P' THEN C.QTCONSUMO ELSE 0 END),"
                       "       SUM(CASE WHEN C.IDTIPOCONS = 'F' THEN C.QTCONSUMO ELSE 0 END),"
                       "       SUM(C.QTCONSUMO)"
                       "  FROM CONSPLANPROD C JOIN PRODUTO P ON P.CDPRODUTO = C.CDPRODUTO"
                       " WHERE C.NRCONSPLAN = ? AND P.CDNVPRODUTO = 3"
                       "   AND (? = 1 OR C.IDTIPOCONS <> 'C' OR C.CDPRATO BETWEEN ? AND ?)"
                       " GROUP BY P.CDARVPROD ORDER BY P.CDARVPROD"));
    // The values are bound by position: plan, flag, first dish, last dish. A flag of 1 makes the
    // dish condition true for every row, so the blank bounds don't matter then.
    query.addBindValue(plan);
    query.addBindValue(allDishes ? 1 : 0);
    query.addBindValue(firstDish);
    query.addBindValue(lastDish);
    QList<PlannedProduct> products;
    // A failed query looks like an empty plan; the caller turns it down by asking for at least
    // three products.
    if (!query.exec())
        return products;
    while (query.next()) {
        products << PlannedProduct { query.value(0).toString(), query.value(1).toDouble(),
            query.value(2).toDouble(), query.value(3).toDouble(), query.value(4).toDouble() };
    }
    return products;
}

// Gives -1 when the query fails, so that a comparison with 0 can't pass by mistake.
int tst_OutputCommands::rowsOf(const char *table, const char *key, qlonglong number) const
{
    QSqlQuery query(fixture.session().database());
    // Table and column names can't be bound as values, so they are put into the text; the callers
    // pass literals.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                      .arg(QLatin1String(table), QLatin1String(key)));
    query.addBindValue(number);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

void tst_OutputCommands::filterFaultStopsTheCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("shown");

    const QString noKind = QStringLiteral("Tipo de Consumo deve ser informado.");
    // clang-format off
    QTest::newRow("print") << "sbtPrint" << "no kind" << noKind;
    QTest::newRow("preview") << "sbtPreview" << "no kind" << noKind;
    QTest::newRow("save as") << "sbtSalvarComo" << "no kind" << noKind;
    // This command is a QAction while the others are buttons, which is why the test looks for an
    // action of that name first.
    QTest::newRow("save as PDF from the menu") << "actSalvarPdf" << "no kind" << noKind;
    QTest::newRow("report edit") << "sbtReportEdit" << "no kind" << noKind;
    QTest::newRow("print with only a first dish")
        << "sbtPrint" << "first dish only" << "Prato final deve ser informado.";
    // clang-format on
}

void tst_OutputCommands::filterFaultStopsTheCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, fault);
    QFETCH(QString, shown);
    useEcho();
    if (fault == QLatin1String("no kind")) {
        form->chkCardapio->setChecked(false);
        form->chkPercapita->setChecked(false);
        form->chkFixo->setChecked(false);
    } else {
        form->medPratoIni->SetText(QStringLiteral("0010001"));
    }
    int raised = 0;
    // The form's own handler is kept and still called, so the count doesn't change what the
    // command does.
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    form->rpddPadrao->BeforeGetQueryParams = [&](TParams &params, bool &value) {
        ++raised;
        handler(params, value);
    };
    // Must exist before the command runs, because a dialog opened by the click would otherwise
    // block the test.
    DialogRefuser refuser;

    if (auto *action = form->findChild<QAction *>(command))
        action->trigger();
    else
        form->findChild<TButtonFlat *>(command)->click();

    // Exactly one message is allowed: a second one, or a different text, fails as well.
    QCOMPARE(sink->texts, QStringList { shown });
    QCOMPARE(refuser.opened, QStringList());
    QCOMPARE(raised, 0);
    QCOMPARE(echo->take().size(), 0);
    // An empty plan number shows that the command stopped before it had a plan.
    QCOMPARE(Access::stNrConsPlan(*form), QString());
}

void tst_OutputCommands::outputHoldsThePlannedRows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("firstDish");
    QTest::addColumn<QString>("lastDish");

    // clang-format off
    QTest::newRow("print") << "print" << "" << "";
    QTest::newRow("preview") << "preview" << "" << "";
    QTest::newRow("save as PDF") << "pdf" << "" << "";
    QTest::newRow("save as CSV") << "csv" << "" << "";
    QTest::newRow("save as CSV, a range of dishes") << "csv" << "0010001" << "0050001";
    QTest::newRow("preview from the report designer") << "designer" << "" << "";
    // clang-format on
}

void tst_OutputCommands::outputHoldsThePlannedRows()
{
    QFETCH(QString, command);
    QFETCH(QString, firstDish);
    QFETCH(QString, lastDish);
    if (command == QLatin1String("print") && !QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is configured here: printing would not go to a PDF file");
    form->medPratoIni->SetText(firstDish);
    form->medPratoFin->SetText(lastDish);

    // What the server planned, read when the output is done and before the
    // form removes the plan.
    qlonglong plan = -1;
    qlonglong list = -1;
    QList<PlannedProduct> planned;
    int afterEvents = 0;
    const auto readPlanBefore = [&](const std::function<void(QObject *)> &handler) {
        return [&, handler](QObject *sender) {
            // The designer's live preview ends its own run after the preview's.
            if (++afterEvents == 1) {
                plan = Access::stNrConsPlan(*form).mid(1).toLongLong();
                list = Access::stNrListaProd(*form).toLongLong();
                planned = plannedProducts(plan, firstDish, lastDish);
            }
            handler(sender);
        };
    };
    form->rpddPadrao->QRPAfterPrint = readPlanBefore(form->rpddPadrao->QRPAfterPrint);
    form->rpddPadrao->QRPAfterPreview = readPlanBefore(form->rpddPadrao->QRPAfterPreview);

    const QString file
        = dir.filePath(command == QLatin1String("csv") ? QStringLiteral("saida.csv")
                                                       : QStringLiteral("saida.pdf"));
    QFile::remove(file);
    int previewPages = -1;
    // Closed once it has laid out every page in the background.
    const auto closePreviewLater = [&](ReportPreview *preview) {
        QVERIFY(QTest::qWaitFor([preview] { return preview->pageCountKnown(); }, 60000));
        previewPages = preview->pagesLaidOut();
        preview->close();
    };
    if (command == QLatin1String("print")) {
        answerNextDialog<QFileDialog>(
            [&](QFileDialog *dialog) { typeFileNameAndAccept(dialog, file); });
        form->sbtPrint->click();
    } else if (command == QLatin1String("preview")) {
        answerNextDialog<ReportPreview>(closePreviewLater);
        form->sbtPreview->click();
    } else if (command == QLatin1String("designer")) {
        answerNextReadyDesigner([&](ReportDesigner *designer) {
            answerNextDialog<ReportPreview>(closePreviewLater);
            designer->preview();
            designer->reject();
        });
        form->sbtReportEdit->click();
    } else {
        answerNextDialog<QFileDialog>(
            [&](QFileDialog *dialog) { typeFileNameAndAccept(dialog, file); });
        (command == QLatin1String("csv") ? form->actSalvarCsv : form->actSalvarPdf)->trigger();
    }

    QCOMPARE(sink->texts, QStringList());
    QCOMPARE(afterEvents, command == QLatin1String("designer") ? 2 : 1);
    QVERIFY2(plan > 0, qPrintable(Access::stNrConsPlan(*form)));
    QVERIFY(planned.size() >= 3);
    if (command == QLatin1String("csv")) {
        const QStringList lines = csvLines(file);
        QCOMPARE(csvValues(lines.value(0)),
            QStringList({ "Código do grupo", "Grupo", "Código do produto", "Produto", "Unidade",
                "Cardápio", "Per Capita", "Fixo", "Total" }));
        QCOMPARE(lines.size() - 1, planned.size());
        const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
        for (int i = 0; i < planned.size(); ++i) {
            const QStringList values = csvValues(lines.at(i + 1));
            const PlannedProduct &product = planned.at(i);
            QCOMPARE(values.value(2), shownCode(product.code));
            // The file holds the plan's quantities themselves, not their printed rounding.
            const double quantities[]
                = { product.menu, product.perCapita, product.fixed, product.total };
            for (int k = 0; k < 4; ++k)
                QCOMPARE(brazil.toDouble(values.value(5 + k)), quantities[k]);
        }
    } else if (command == QLatin1String("print") || command == QLatin1String("pdf")) {
        const QStringList lines = pdfText(file).split(u'\n');
        for (const PlannedProduct &product : planned.mid(0, 3)) {
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &text) {
                return text.trimmed().startsWith(shownCode(product.code));
            });
            QVERIFY2(line != lines.end(), qPrintable(shownCode(product.code)));
            QVERIFY2(line->trimmed().endsWith(quantity(product.total, true)), qPrintable(*line));
        }
    } else {
        QVERIFY(previewPages > 0);
        QCOMPARE(previewPages, form->rpddPadrao->LastPageCount());
    }
    // Removed after the output: DelConsPlan and DelLista ran.
    QCOMPARE(rowsOf("CONSPLANPROD", "NRCONSPLAN", plan), 0);
    QCOMPARE(rowsOf("LISTAPROD", "NRLISTAPROD", list), 0);
    QVERIFY(!shownBusyAnimation());
}

void tst_OutputCommands::saveDialogChoiceReachesTheFile_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected"); // what the file holds

    QTest::newRow("text in pages") << "Texto em páginas, com cabeçalhos (*.txt)"
                                   << "txt"
                                   << "Página 1 de ";
    QTest::newRow("continuous text") << "Texto (*.txt)"
                                     << "txt"
                                     << "Impresso em:";
    QTest::newRow("XLSX with totals") << "Planilha XLSX com os totais (*.xlsx)"
                                      << "xlsx"
                                      << "xl/worksheets/sheet3.xml";
}

// "Salvar como" with a file type chosen in its dialog writes that kind of file.
void tst_OutputCommands::saveDialogChoiceReachesTheFile()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    const QString file = dir.filePath(QStringLiteral("escolha.") + suffix);
    QFile::remove(file);
    answerNextDialog<QFileDialog>([&](QFileDialog *dialog) {
        QVERIFY(dialog->nameFilters().contains(filter));
        dialog->selectNameFilter(filter);
        typeFileNameAndAccept(dialog, file);
    });
    QTest::mouseClick(form->sbtSalvarComo, Qt::LeftButton);
    QCOMPARE(sink->texts, QStringList());
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // An XLSX is a zip: its third sheet's name stands in its directory.
    QVERIFY2(bytes.contains(expected.toUtf8()), qPrintable(file));
    // The week's report has several pages: a form feed between each two.
    if (suffix == QLatin1String("txt"))
        QCOMPARE(bytes.contains('\f'), filter.startsWith(QStringLiteral("Texto em páginas")));
}

QTEST_MAIN(tst_OutputCommands)
#include "tst_OutputCommands.moc"
