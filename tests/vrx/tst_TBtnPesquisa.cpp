#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "platform/widgets/ScreenFonts.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/TBtnPesquisa.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/vrx/DemoConnection.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>

// The lookup of dishes as the screen makes it: the query of the branch's own
// and the standard dishes behind a data source, prepared by OnBeforePesq.
class tst_TBtnPesquisa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refusedByBeforePesqShowsNothing();
    void emptyDataSetShowsEmptyError();
    void filterThenEnterPicksTheRow_data();
    void filterThenEnterPicksTheRow();
    void escapeCancels();
    void doubleClickPicks();
    void clickRunsTheLookupAndKeepsTheAssociateText();
    void enterWithEveryRowFilteredOutPicksNothing();

private:
    void prepareDishes(QObject *sender, bool &allow);
    // Reads through a query of its own, so the rows and position of qryPrato stay as they are.
    QString dishName(const QString &code) const;

    std::unique_ptr<DemoConnection> demo;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RecordingSink> sink;
    // These four are children of window and die with it in cleanup.
    TMaskEdit *associate = nullptr;
    TBtnPesquisa *button = nullptr;
    TADOIBQuery *qryPrato = nullptr;
    TDataSource *dtsPrato = nullptr;
    int beforeCalls = 0;
    QStringList picked; // CDPRATO of the current row at every OnAfterPesq
    bool dialogShown = false;
};

void tst_TBtnPesquisa::initTestCase()
{
    substituteScreenFonts();
    demo = std::make_unique<DemoConnection>(QStringLiteral("lookup"));
}

void tst_TBtnPesquisa::cleanupTestCase()
{
    demo.reset();
}

void tst_TBtnPesquisa::init()
{
    sink = std::make_unique<RecordingSink>();
    window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(window.get());
    associate = new TMaskEdit(window.get());
    associate->setObjectName(QStringLiteral("medPratoIni"));
    button = new TBtnPesquisa(window.get());
    button->setObjectName(QStringLiteral("BtnPratoIni"));
    layout->addWidget(associate);
    layout->addWidget(button);

    qryPrato = new TADOIBQuery(window.get());
    qryPrato->SetDatabase(demo->db());
    // P_TODOS = 'T' switches off the test on P_CDPRATO, so the list holds all dishes of the branch
    // plus those marked 'P'. The order by code gives the record numbers in the tests below a fixed
    // meaning.
    qryPrato->SQL() = QStringList { "SELECT", "   CDPRATO,", "   NMPRATO", "FROM", "   PRATO",
        "WHERE", "   CDFILAUXPRAT IN ('P', :P_CDFILIAL) AND",
        "   (CDPRATO = :P_CDPRATO OR :P_TODOS = 'T')", "ORDER BY", "   CDPRATO" };
    TField *code = qryPrato->Query()->AddField(QStringLiteral("CDPRATO"), 10);
    code->SetDisplayLabel(QStringLiteral("Prato"));
    code->SetDisplayWidth(15);
    qryPrato->Query()
        ->AddField(QStringLiteral("NMPRATO"), 40)
        ->SetDisplayLabel(QStringLiteral("Nome"));
    dtsPrato = new TDataSource(window.get());
    qryPrato->SetDataSource(dtsPrato);

    button->SetAssociate(associate);
    button->SetTitle(QStringLiteral("Prato"));
    button->SetDataSource(dtsPrato);
    button->SetEmptyError(QStringLiteral("Não há prato cadastrado."));
    beforeCalls = 0;
    picked.clear();
    dialogShown = false;
    // Default handlers; a test that needs another answer replaces them after init.
    button->OnBeforePesq = [this](QObject *sender, bool &allow) { prepareDishes(sender, allow); };
    button->OnAfterPesq = [this](QObject *sender) {
        QCOMPARE(sender, button);
        // Reads the dataset, not the dialog, so it also proves that the dataset was already on the
        // chosen row when the event came.
        picked << qryPrato->Query()->FieldByName(QStringLiteral("CDPRATO"))->AsString();
    };
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void tst_TBtnPesquisa::cleanup()
{
    // Deletes the query before cleanupTestCase closes the connection.
    window.reset();
    sink.reset();
}

void tst_TBtnPesquisa::prepareDishes(QObject *sender, bool &allow)
{
    QCOMPARE(sender, button);
    // The flag arrives as true, so a handler that agrees needn't touch it.
    QVERIFY(allow);
    ++beforeCalls;
    // The query is left closed on purpose: opening it is the button's work, and it must happen
    // after these parameters are set.
    qryPrato->Close();
    qryPrato->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0001"));
    qryPrato->ParamByName(QStringLiteral("P_CDPRATO")).Clear();
    qryPrato->ParamByName(QStringLiteral("P_TODOS")).SetAsString(QStringLiteral("T"));
}

QString tst_TBtnPesquisa::dishName(const QString &code) const
{
    TSqlQuery query;
    query.SetDatabase(demo->db());
    query.SetSQL(QStringLiteral("SELECT NMPRATO FROM PRATO WHERE CDPRATO = :P"));
    query.ParamByName(QStringLiteral("P")).SetAsString(code);
    query.Open();
    return query.FieldByName(QStringLiteral("NMPRATO"))->AsString();
}

void tst_TBtnPesquisa::refusedByBeforePesqShowsNothing()
{
    button->OnBeforePesq = [this](QObject *, bool &allow) {
        ++beforeCalls;
        allow = false;
    };
    const ModalAnswer person([this](QWidget *) {
        dialogShown = true;
        pressKey(Qt::Key_Escape);
    });
    QVERIFY(!button->Execute());
    // A dialog it opened would have been modal within the call; what it
    // posted, if anything, runs here.
    QCoreApplication::processEvents();
    QCOMPARE(beforeCalls, 1);
    QVERIFY(!dialogShown);
    QVERIFY(picked.isEmpty());
    QVERIFY(sink->texts.isEmpty());
    QVERIFY(!qryPrato->Active());
}

void tst_TBtnPesquisa::emptyDataSetShowsEmptyError()
{
    TClientDataSet cdsGrupFili;
    cdsGrupFili.AddField(QStringLiteral("CDGRUPFILI"), 10);
    cdsGrupFili.CreateDataSet();
    TDataSource dtsGrupFili;
    dtsGrupFili.SetDataSet(&cdsGrupFili);
    button->SetDataSource(&dtsGrupFili);
    button->SetEmptyError(QStringLiteral("Não há agrupamento de filiais cadastrado."));
    button->OnBeforePesq = nullptr;
    const ModalAnswer person([this](QWidget *) {
        dialogShown = true;
        pressKey(Qt::Key_Escape);
    });
    QVERIFY(!button->Execute());
    // A dialog it opened would have been modal within the call; what it
    // posted, if anything, runs here.
    QCoreApplication::processEvents();
    QCOMPARE(sink->texts, QStringList { "Não há agrupamento de filiais cadastrado." });
    QVERIFY(!dialogShown);
    QVERIFY(picked.isEmpty());
}

// The same typing must find a row by either column, the name or the code.
void tst_TBtnPesquisa::filterThenEnterPicksTheRow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("byName");
    QTest::newRow("filter on the dish name") << "0050001" << true;
    QTest::newRow("filter on the code column") << "0030001" << false;
}

void tst_TBtnPesquisa::filterThenEnterPicksTheRow()
{
    QFETCH(QString, code);
    QFETCH(bool, byName);
    // The name comes from the database, so the test doesn't depend on how the demo data spells it.
    const QString filter = byName ? dishName(code) : code;
    QString title;
    whenModalShown([&](QWidget *dialog) {
        title = dialog->windowTitle();
        // No focus is set first, so this works only if the dialog opens with the cursor in its
        // filter box.
        typeText(filter);
        pressKey(Qt::Key_Return);
    });
    QVERIFY(button->Execute());
    QCOMPARE(title, QStringLiteral("Prato"));
    // Comparing the whole list also shows that OnAfterPesq ran exactly once.
    QCOMPARE(picked, QStringList { code });
    QCOMPARE(qryPrato->Query()->FieldByName(QStringLiteral("CDPRATO"))->AsString(), code);
    // Focus may come back only after further events, so the comparison is retried for a while.
    QTRY_COMPARE(QApplication::focusWidget(), associate);
}

void tst_TBtnPesquisa::escapeCancels()
{
    whenModalShown([](QWidget *) {
        // Moves the cursor in the list first, so the last check shows that the move doesn't reach
        // the dataset when cancelled.
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Escape);
    });
    QVERIFY(!button->Execute());
    QVERIFY(picked.isEmpty());
    QCOMPARE(qryPrato->Query()->RecNo(), 1);
}

void tst_TBtnPesquisa::doubleClickPicks()
{
    QString expected;
    whenModalShown([&](QWidget *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("grdRegistros"));
        // Model rows count from 0 and RecNo from 1, so row 2 here is record 3 below.
        const QModelIndex third = table->model()->index(2, 1);
        expected = table->model()->index(2, 0).data().toString();
        // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the
        // table.
        const QPoint where = table->visualRect(third).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, where);
    });
    QVERIFY(button->Execute());
    QCOMPARE(qryPrato->Query()->RecNo(), 3);
    QCOMPARE(picked, QStringList { expected });
}

void tst_TBtnPesquisa::clickRunsTheLookupAndKeepsTheAssociateText()
{
    // This text must survive the lookup: the button doesn't write the picked code into the field,
    // and the OnAfterPesq handler here only records it.
    associate->SetText(QStringLiteral("0010001"));
    associate->setFocus();
    int exits = 0;
    associate->OnExit = [&](QObject *) { ++exits; };
    whenModalShown([](QWidget *) {
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(beforeCalls, 1);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(qryPrato->Query()->RecNo(), 2);
    QCOMPARE(associate->Text(), QStringLiteral("0010001"));
    // The field had the focus before the click, yet neither the button nor the dialog may count as
    // leaving it.
    QCOMPARE(exits, 0);
    QVERIFY(sink->texts.isEmpty());
}

// Return with no visible row must neither pick nor close. The visibility is noted between the two
// keys, and Escape is then needed to end the modal call.
void tst_TBtnPesquisa::enterWithEveryRowFilteredOutPicksNothing()
{
    bool stillOpen = false;
    whenModalShown([&](QWidget *dialog) {
        typeText(QStringLiteral("não existe prato assim"));
        pressKey(Qt::Key_Return);
        stillOpen = dialog->isVisible();
        pressKey(Qt::Key_Escape);
    });
    QVERIFY(!button->Execute());
    QVERIFY(stillOpen);
    QVERIFY(picked.isEmpty());
}

QTEST_MAIN(tst_TBtnPesquisa)
#include "tst_TBtnPesquisa.moc"
