#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "platform/widgets/ScreenFonts.h"
#include "services/vrx/KeyPressed.h"
#include "services/vrx/PesquisaListaMsg.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/vrx/DemoConnection.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

// The branch list as the screen opens it: the operator's branches from the
// local query, and the branches of a group from a client dataset with its
// IDMARCADO mark column.
class tst_PesquisaListaMsg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptyDataSetShowsEmptyText();
    void checkedRowsGiveSelectionInDataSetOrder();
    void confirmingWithNothingCheckedGivesEmpty();
    void cancelLeavesTheSelection();
    void startsWithMarksAndIncomingSelection_data();
    void startsWithMarksAndIncomingSelection();
    void filterThenMarkAllMarksTheShownRows();
    void searchBoxHasTheFocusHoweverOpened_data();
    void searchBoxHasTheFocusHoweverOpened();

private:
    void openBranches(const QString &operatorCode);
    void fillGroupBranches(const QList<QStringList> &rows);

    std::unique_ptr<DemoConnection> demo;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<RecordingSink> sink;
    // The datasets and the data source are children of form, which deletes them. These pointers
    // are only valid between init and cleanup.
    TADOIBQuery *qryFilialPesq = nullptr;
    TClientDataSet *cdsFiliGrup = nullptr;
    TDataSource *dtsFilialPesq = nullptr;
    // Set by the answering lambda of the test that expects no dialog, so it can tell "never
    // opened" from "opened and was closed".
    bool dialogShown = false;
};

void tst_PesquisaListaMsg::initTestCase()
{
    substituteScreenFonts();
    // One connection serves all tests of the class; init hands it to a new query each time.
    demo = std::make_unique<DemoConnection>(QStringLiteral("picker"));
}

void tst_PesquisaListaMsg::cleanupTestCase()
{
    demo.reset();
}

void tst_PesquisaListaMsg::init()
{
    sink = std::make_unique<RecordingSink>();
    form = std::make_unique<QWidget>();
    form->resize(499, 307);
    qryFilialPesq = new TADOIBQuery(form.get());
    qryFilialPesq->SetDatabase(demo->db());
    // P_TCDFILIAL acts as a switch: with 'T' the OR is true for every row and P_CDFILIAL no longer
    // restricts anything. The ORDER BY fixes the row order that the key presses and the expected
    // selections count on.
    qryFilialPesq->SQL() = QStringList { "SELECT", "   F.CDFILIAL,", "   F.NMFILIAL", "FROM",
        "   FILIAL F,", "   FILIOPER FO", "WHERE", "   (FO.CDOPERADOR = :P_CDOPERADOR) AND",
        "   (F.CDFILIAL    = :P_CDFILIAL OR :P_TCDFILIAL = 'T') AND",
        "   (F.CDFILIAL    = FO.CDFILIAL)", "ORDER BY", "   F.CDFILIAL" };
    TField *code = qryFilialPesq->Query()->AddField(QStringLiteral("CDFILIAL"), 4);
    code->SetDisplayLabel(QStringLiteral("Código"));
    code->SetDisplayWidth(6);
    qryFilialPesq->Query()
        ->AddField(QStringLiteral("NMFILIAL"), 30)
        ->SetDisplayLabel(QStringLiteral("Nome"));

    cdsFiliGrup = new TClientDataSet(form.get());
    // Added first, so the mark becomes column 0 of the grid, where
    // startsWithMarksAndIncomingSelection looks for the check boxes.
    TField *mark = cdsFiliGrup->AddField(QStringLiteral("IDMARCADO"), 1);
    mark->SetDisplayLabel(QStringLiteral(" "));
    mark->SetDisplayWidth(3);
    mark->SetFixedChar(true);
    cdsFiliGrup->AddField(QStringLiteral("CDFILIAL"), 4)->SetDisplayLabel(QStringLiteral("Código"));
    cdsFiliGrup->AddField(QStringLiteral("NMFILIAL"), 30)->SetDisplayLabel(QStringLiteral("Nome"));
    // Hidden, so the four fields of this dataset give only three grid columns.
    cdsFiliGrup->AddField(QStringLiteral("IDCNTRRESC"), 1)->SetVisible(false);

    dtsFilialPesq = new TDataSource(form.get());
    dialogShown = false;
    KeyPressed = 0;
    form->show();
    // Key presses and focusWidget() depend on an active window, so no test starts before the form
    // has become active.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void tst_PesquisaListaMsg::cleanup()
{
    // Deletes the query while the demo connection is still open, and before the sink goes. The raw
    // pointers keep their old values until the next init.
    form.reset();
    sink.reset();
    // KeyPressed is global, so a value left by one test would reach the next.
    KeyPressed = 0;
}

// Opens the query with every branch of one operator. The parameters are set between Close and
// Open, so the rows are fetched with the new values.
void tst_PesquisaListaMsg::openBranches(const QString &operatorCode)
{
    // Ties the shared data source to the query; fillGroupBranches points the same source at the
    // client dataset instead.
    qryFilialPesq->SetDataSource(dtsFilialPesq);
    qryFilialPesq->Close();
    qryFilialPesq->ParamByName(QStringLiteral("P_CDOPERADOR")).SetAsString(operatorCode);
    // A null here makes F.CDFILIAL = NULL unknown, but unknown OR 'T' = 'T' is still true, so no
    // branch is lost.
    qryFilialPesq->ParamByName(QStringLiteral("P_CDFILIAL")).Clear();
    qryFilialPesq->ParamByName(QStringLiteral("P_TCDFILIAL")).SetAsString(QStringLiteral("T"));
    qryFilialPesq->Open();
}

// Each row must hold at least three cells: mark, code and name, in the order the fields were
// added. The hidden fourth field gets "N" for all rows.
void tst_PesquisaListaMsg::fillGroupBranches(const QList<QStringList> &rows)
{
    cdsFiliGrup->CreateDataSet();
    for (const QStringList &row : rows)
        cdsFiliGrup->Append({ row.at(0), row.at(1), row.at(2), QStringLiteral("N") });
    dtsFilialPesq->SetDataSet(cdsFiliGrup);
}

void tst_PesquisaListaMsg::emptyDataSetShowsEmptyText()
{
    openBranches(QStringLiteral("NOVATO"));
    QString selection = QStringLiteral("_0001_");
    const ModalAnswer person([this](QWidget *) {
        dialogShown = true;
        pressKey(Qt::Key_Escape);
    });
    QVERIFY(!PesquisaListaMsg(dtsFilialPesq, QStringLiteral("CDFILIAL"),
        QStringLiteral("Filial|Não há filial cadastrada."), false, selection));
    // A dialog it opened would have been modal within the call; what it
    // posted, if anything, runs here.
    QCoreApplication::processEvents();
    QCOMPARE(sink->texts, QStringList { "Não há filial cadastrada." });
    QVERIFY(!dialogShown);
    QCOMPARE(selection, QStringLiteral("_0001_"));
}

// Ticks the third row before the first and still expects 0001 ahead of 0003, so the result follows
// the dataset and not the order of ticking.
void tst_PesquisaListaMsg::checkedRowsGiveSelectionInDataSetOrder()
{
    openBranches(QStringLiteral("SUPERV"));
    // Guards the premise of the key presses: with other demo data the cursor could land on other
    // branches.
    QCOMPARE(qryFilialPesq->Query()->RecordCount(), 5);
    QString title;
    whenModalShown([&](QWidget *dialog) {
        // Only stored here and compared after the call, because a failing QCOMPARE inside the
        // lambda would leave just the lambda and the dialog would stay open.
        title = dialog->windowTitle();
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Space); // third row
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Space); // first row
        pressKey(Qt::Key_Return);
    });
    QString selection;
    QVERIFY(PesquisaListaMsg(dtsFilialPesq, QStringLiteral("CDFILIAL"),
        QStringLiteral("Filial|Não há filial cadastrada."), false, selection));
    QCOMPARE(title, QStringLiteral("Filial"));
    QCOMPARE(selection, QStringLiteral("_0001_0003_"));
    QVERIFY(sink->texts.isEmpty());
}

// Confirming with no row ticked still returns true. The caller tells "nothing chosen" from
// "cancelled" by the return value, not by the text.
void tst_PesquisaListaMsg::confirmingWithNothingCheckedGivesEmpty()
{
    openBranches(QStringLiteral("SUPERV"));
    whenModalShown([](QWidget *) {
        // The cursor starts on the first row, so one step down reaches 0002.
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Space); // unchecks 0002, checked by the incoming selection
        pressKey(Qt::Key_Return);
    });
    QString selection = QStringLiteral("_0002_");
    QVERIFY(PesquisaListaMsg(
        dtsFilialPesq, QStringLiteral("CDFILIAL"), QStringLiteral("Filial|x"), false, selection));
    // QString compares null and empty as equal, so this accepts either form.
    QCOMPARE(selection, QString());
}

// Ticks a row before Escape, so there is a change to throw away; the incoming text must come back
// as it was.
void tst_PesquisaListaMsg::cancelLeavesTheSelection()
{
    openBranches(QStringLiteral("SUPERV"));
    whenModalShown([](QWidget *) {
        pressKey(Qt::Key_Space);
        pressKey(Qt::Key_Escape);
    });
    QString selection = QStringLiteral("_0004_");
    QVERIFY(!PesquisaListaMsg(
        dtsFilialPesq, QStringLiteral("CDFILIAL"), QStringLiteral("Filial|x"), false, selection));
    QCOMPARE(selection, QStringLiteral("_0004_"));
}

// The expected values are the union of the marked rows and the incoming keys. With marks on 0001
// and 0003, an incoming "_0002_" gives "_0001_0002_0003_".
void tst_PesquisaListaMsg::startsWithMarksAndIncomingSelection_data()
{
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("IDMARCADO S and X start checked") << ""
                                                     << "_0001_0003_";
    QTest::newRow("keys of the incoming selection start checked") << "_0002_"
                                                                  << "_0001_0002_0003_";
    // The dataset holds "0005 " with a trailing blank. It must match the incoming 0005, and the
    // key comes back without the blank.
    QTest::newRow("keys are compared trimmed") << "_0005_"
                                               << "_0001_0003_0005_";
    // The lone letter stands for all rows and isn't read as a key; the result lists the five keys
    // one by one.
    QTest::newRow("T checks every row") << "T"
                                        << "_0001_0002_0003_0004_0005_";
}

void tst_PesquisaListaMsg::startsWithMarksAndIncomingSelection()
{
    QFETCH(QString, incoming);
    QFETCH(QString, confirmed);
    // Only S and X count as marks. The blank and N rows start unticked, so they show up in the
    // result only through the incoming selection.
    fillGroupBranches({ { "S", "0001", "Hospital São Lucas" },
        { " ", "0002", "Refinaria Paulínia" }, { "X", "0003", "Metalúrgica Joinville" },
        { "N", "0004", "Escola Santa Rita" }, { " ", "0005 ", "Usina Cubatão" } });
    bool markIsCheckColumn = false;
    whenModalShown([&](QWidget *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("grdRegistros"));
        // Three things together show that the mark has become a check box: the hidden field is
        // left out of the columns, the first cell has a check state, and its letter isn't shown as
        // text.
        markIsCheckColumn = table->model()->columnCount() == 3
            && table->model()->index(0, 0).data(Qt::CheckStateRole).isValid()
            && table->model()->index(0, 0).data().toString().isEmpty();
        pressKey(Qt::Key_Return);
    });
    // The call changes its argument, so the fetched value is copied first.
    QString selection = incoming;
    QVERIFY(PesquisaListaMsg(
        dtsFilialPesq, QStringLiteral("CDFILIAL"), QStringLiteral("Filial|x"), false, selection));
    QVERIFY(markIsCheckColumn);
    QCOMPARE(selection, confirmed);
}

void tst_PesquisaListaMsg::filterThenMarkAllMarksTheShownRows()
{
    openBranches(QStringLiteral("SUPERV"));
    QString marked;
    whenModalShown([&](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("edtFiltro"))->setFocus();
        typeText(QStringLiteral("ri"));
        // A button pressed by its key clicks after a short animation.
        QSignalSpy clicked(dialog->findChild<QPushButton *>(QStringLiteral("btnMarcarTodos")),
            &QPushButton::clicked);
        pressKey(Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 30000);
        marked = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
        pressKey(Qt::Key_Return);
    });
    QString selection;
    QVERIFY(PesquisaListaMsg(
        dtsFilialPesq, QStringLiteral("CDFILIAL"), QStringLiteral("Filial|x"), false, selection));
    // "Refinaria Paulínia" and "Escola Santa Rita" hold "ri".
    QCOMPARE(marked, QStringLiteral("2 marcados · 2 de 5 exibidos"));
    QCOMPARE(selection, QStringLiteral("_0002_0004_"));
}

void tst_PesquisaListaMsg::searchBoxHasTheFocusHoweverOpened_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused");
    // 117 and 120 are Windows virtual-key codes, not Qt::Key values; 0 means that no key opened
    // the list.
    QTest::newRow("opened by F6") << 117 << "edtFiltro";
    QTest::newRow("opened by F9") << 120 << "edtFiltro";
    QTest::newRow("opened by a click") << 0 << "edtFiltro";
}

void tst_PesquisaListaMsg::searchBoxHasTheFocusHoweverOpened()
{
    QFETCH(int, key);
    QFETCH(QString, focused);
    openBranches(QStringLiteral("SUPERV"));
    // Set just before the call to imitate the key that led here.
    KeyPressed = quint16(key);
    QString focusName;
    whenModalShown([&](QWidget *) {
        // The focused widget belongs to the dialog, so its name is copied while the dialog is
        // open.
        focusName = QApplication::focusWidget()->objectName();
        pressKey(Qt::Key_Escape);
    });
    QString selection;
    QVERIFY(!PesquisaListaMsg(
        dtsFilialPesq, QStringLiteral("CDFILIAL"), QStringLiteral("Filial|x"), false, selection));
    QCOMPARE(focusName, focused);
    // The code must be used up by the opening, even a cancelled one, or it would still stand at
    // the next one.
    QCOMPARE(KeyPressed, quint16(0));
}

QTEST_MAIN(tst_PesquisaListaMsg)
#include "tst_PesquisaListaMsg.moc"
