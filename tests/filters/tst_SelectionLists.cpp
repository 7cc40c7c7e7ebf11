// The branch, service and product lists on the real form: the radio buttons
// and their effects, the picker keys, the three pickers answered the way a
// person would, and the branch choice as one selection string.

#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "platform/rpc/ServerResult.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/KeyPressed.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TButtonFlat.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QLabel>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using Access = PesqConsProdTestAccess;

namespace {

// The same text is handed to the server's error answer and expected from the sink, which shows
// that the message reaches the user unchanged.
const QString serverFailure = QStringLiteral("Falha simulada no servidor.");

// Clicks near the left edge at half height, on the indicator. A radio button reacts on its
// indicator and label, so a click in the centre of a wide one could miss.
void clickRadio(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The calls as "Method(type=value,...)".
QStringList described(const QList<EchoCalls::Call> &calls)
{
    // Writes each call on one line with its argument types and values, such as
    // "GetServico(bstr&=T,bstr=SUPERV)". A single list comparison then checks the methods, their
    // arguments and their order.
    QStringList lines;
    for (const EchoCalls::Call &call : calls)
        lines << call.method + u'(' + call.described().join(u',') + u')';
    return lines;
}

// Builds a successful server answer with one row per code, in the order given. "0001" gives the
// row N, 0001, "Filial 0001", N; the values must stay in the order of the columns above them. An
// empty list of codes gives a packet with columns and no rows.
rpc::Value groupBranches(const QStringList &codes)
{
    DataPacket packet;
    for (const char *name : { "IDMARCADO", "CDFILIAL", "NMFILIAL", "IDCNTRRESC" })
        packet.columns.append({ QString::fromLatin1(name), DataPacket::ColumnType::String, 30 });
    for (const QString &code : codes)
        packet.rows.append(
            { QStringLiteral("N"), code, QStringLiteral("Filial ") + code, QStringLiteral("N") });
    return rpc::ServerResult::ok(rpc::Value(packet));
}

} // namespace

// Tests the form on two footings: with the running server for what the pickers offer, and with the
// echo where the requests themselves matter. The echo records the calls and returns prepared
// answers, so a test can count requests or make one fail. The lists behind the pickers are strings
// of keys, each key enclosed by underscores, and are read and set through Access.
class tst_SelectionLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void branchChoiceAsOneSelection_data();
    void branchChoiceAsOneSelection();
    void groupBranchesAreAskedOnlyWhenNoneAreHeld();
    void radioButtonsKeepPickersAndLists_data();
    void radioButtonsKeepPickersAndLists();
    void pickerKeysOpenTheGroupsPicker_data();
    void pickerKeysOpenTheGroupsPicker();
    void branchPickerEmptiesTheServicesWhenConfirmed_data();
    void branchPickerEmptiesTheServicesWhenConfirmed();
    void branchPickerAsksForTheGroupAtEveryOpening();
    void servicePickerAsksForTheBranchChoice_data();
    void servicePickerAsksForTheBranchChoice();
    void servicePickerFillsTheServiceList();
    void failedRequestOpensNoServicePicker_data();
    void failedRequestOpensNoServicePicker();
    void productPickerOffersOnlyLastLevelProducts();

private:
    // Looks a button up by its object name, which lets the data rows name buttons as plain
    // strings. The form must be open.
    QRadioButton *radio(const QString &name) const { return form->findChild<QRadioButton *>(name); }
    QStringList lists() const
    {
        // The order is branches, services, products, the same as in setLists() and in the list
        // columns of the test data.
        return { Access::stListaFili(*form), Access::stListaServ(*form),
            Access::stListaProd(*form) };
    }
    void setLists(const QStringList &values)
    {
        // Writes straight into the form's strings, so no picker opens and no radio button effect
        // runs. The values must hold three entries.
        Access::stListaFili(*form) = values.at(0);
        Access::stListaServ(*form) = values.at(1);
        Access::stListaProd(*form) = values.at(2);
    }
    QString sqlText(const QString &sql) const;

    FilterScreen screen;
    std::unique_ptr<FocusRecordingSink> sink;
    TfrmPesqConsProd *form = nullptr;
};

void tst_SelectionLists::initTestCase()
{
    QVERIFY2(screen.start(), qPrintable(screen.failure()));
}

void tst_SelectionLists::init()
{
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
    // KeyPressed is a global that outlives the form. It is cleared before and after each test so
    // that a key left by one cannot change how the next one behaves.
    KeyPressed = 0;
}

void tst_SelectionLists::cleanup()
{
    screen.close();
    form = nullptr;
    sink.reset();
    KeyPressed = 0;
}

// Returns the first column of the first row as text, asked directly from the database of the
// fixture's session. A failed query and an empty result both give "(no answer)", which matches
// neither a count nor a product key, so the comparison fails with a readable message.
QString tst_SelectionLists::sqlText(const QString &sql) const
{
    QSqlQuery query(screen.fixture.session().database());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("(no answer)");
    return query.value(0).toString();
}

void tst_SelectionLists::branchChoiceAsOneSelection_data()
{
    QTest::addColumn<bool>("singleBranch");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("branchList");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("selection");

    // The shape of the result tells the cases apart: "T" means all branches, "_" a group that has
    // none, and an empty string a branch list in which nothing was picked.
    QTest::newRow("all branches, no group") << false << QString() << false << QString() << "T";
    QTest::newRow("all branches of a group")
        << false << "0000000002" << false << QString() << "_0001_0002_0005_";
    QTest::newRow("group of one branch") << false << "0000000006" << false << QString() << "_0001_";
    QTest::newRow("group without branches") << false << "0000000010" << false << QString() << "_";
    QTest::newRow("branch list") << false << QString() << true << "_0003_0004_"
                                 << "_0003_0004_";
    QTest::newRow("branch list, nothing picked")
        << false << QString() << true << QString() << QString();
    // A branch list wins over the group: the group has branches 0001, 0002 and 0005, yet just the
    // picked 0003 is returned.
    QTest::newRow("branch list beside a group") << false << "0000000002" << true << "_0003_"
                                                << "_0003_";
    // In a single-branch module the branch comes from the session, which the test sets to 0002.
    QTest::newRow("single-branch module") << true << QString() << false << QString() << "_0002_";
}

void tst_SelectionLists::branchChoiceAsOneSelection()
{
    QFETCH(bool, singleBranch);
    QFETCH(QString, group);
    QFETCH(bool, branchList);
    QFETCH(QString, picked);
    QFETCH(QString, selection);
    form->medCdGrupo->SetText(group);
    if (branchList)
        clickRadio(form->rbtListaFili);
    Access::stListaFili(*form) = picked;
    // The session is changed after the form has opened. This works because MontaListaFili() is
    // expected to look at the session when it is called.
    screen.session().singleBranch = singleBranch;
    screen.session().branch = QStringLiteral("0002");

    QCOMPARE(form->MontaListaFili(), selection);
}

void tst_SelectionLists::groupBranchesAreAskedOnlyWhenNoneAreHeld()
{
    QVERIFY(screen.useEcho());
    // The prepared answer serves the first request. The second MontaListaFili() must give the same
    // string from the branches already held, so one recorded call stands for two results.
    screen.echo->answer(QStringLiteral("GetFiliGrup"),
        groupBranches({ QStringLiteral("0001"), QStringLiteral("0003") }));
    form->medCdGrupo->SetText(QStringLiteral("0000000004"));

    QCOMPARE(form->MontaListaFili(), QStringLiteral("_0001_0003_"));
    QCOMPARE(form->MontaListaFili(), QStringLiteral("_0001_0003_"));
    QCOMPARE(described(screen.echo->take()),
        QStringList { "GetFiliGrup(bstr=0000000004,bstr=,bstr=T,bstr=SUPERV)" });

    // A change of the group lets go of its branches.
    form->medCdGrupo->SetText(QStringLiteral("0000000005"));
    // The new group makes the form ask again. This time the echo has no prepared answer and
    // returns a packet without branches, hence the lone "_". The earlier take() handed over the
    // first call, so the list compared next holds just the new one.
    QCOMPARE(form->MontaListaFili(), QStringLiteral("_"));
    QCOMPARE(described(screen.echo->take()),
        QStringList { "GetFiliGrup(bstr=0000000005,bstr=,bstr=T,bstr=SUPERV)" });
}

void tst_SelectionLists::radioButtonsKeepPickersAndLists_data()
{
    QTest::addColumn<QStringList>("before"); // clicked first, in order
    QTest::addColumn<QStringList>("listsBefore"); // branches, services, products
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("byCode"); // checked by the program, not clicked
    QTest::addColumn<QString>("enabledPickers"); // F branches, S services, P products
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("listsAfter");

    // One key for each list, so that a list emptied by a button stands out from one that was kept.
    const QStringList picked { "_0001_", "_0001ALM_", "_000001_" };
    QTest::newRow("branches Todas empties branches and services")
        << QStringList { "rbtListaFili", "rbtListaServ" } << picked << "rbtTodosFili" << false
        << "P" << QStringList { "rbtTodosFili", "rbtTodosServ", "rbtListaProd" }
        << QStringList { "", "", "_000001_" };
    // Both choices for the branches empty the services, because a picked service belongs to a
    // branch: the key "_0001ALM_" starts with the branch code. The products do not depend on
    // either and stay.
    QTest::newRow("branches Lista keeps branches, empties services")
        << QStringList { "rbtListaServ" } << picked << "rbtListaFili" << false << "FP"
        << QStringList { "rbtListaFili", "rbtTodosServ", "rbtListaProd" }
        << QStringList { "_0001_", "", "_000001_" };
    QTest::newRow("services Lista empties services")
        << QStringList {} << picked << "rbtListaServ" << false << "SP"
        << QStringList { "rbtTodosFili", "rbtListaServ", "rbtListaProd" }
        << QStringList { "_0001_", "", "_000001_" };
    QTest::newRow("services Todos empties services")
        << QStringList { "rbtListaServ" } << picked << "rbtTodosServ" << false << "P"
        << QStringList { "rbtTodosFili", "rbtTodosServ", "rbtListaProd" }
        << QStringList { "_0001_", "", "_000001_" };
    // The product buttons leave the other two lists alone, so "_0001_" and "_0001ALM_" are still
    // there afterwards.
    QTest::newRow("products Todos empties products")
        << QStringList {} << picked << "rbtTodosProd" << false << ""
        << QStringList { "rbtTodosFili", "rbtTodosServ", "rbtTodosProd" }
        << QStringList { "_0001_", "_0001ALM_", "" };
    QTest::newRow("products Lista keeps products")
        << QStringList { "rbtTodosProd" } << picked << "rbtListaProd" << false << "P"
        << QStringList { "rbtTodosFili", "rbtTodosServ", "rbtListaProd" } << picked;
    QTest::newRow("products Todos checked by the program")
        << QStringList {} << picked << "rbtTodosProd" << true << ""
        << QStringList { "rbtTodosFili", "rbtTodosServ", "rbtTodosProd" }
        << QStringList { "_0001_", "_0001ALM_", "" };
    // Choosing the services list for the first time empties it, as a row above shows. Clicking the
    // button when it is already checked changes no state, so the services set in between must
    // survive.
    QTest::newRow("the checked button clicked again runs nothing")
        << QStringList { "rbtListaServ" } << picked << "rbtListaServ" << false << "SP"
        << QStringList { "rbtTodosFili", "rbtListaServ", "rbtListaProd" } << picked;
}

void tst_SelectionLists::radioButtonsKeepPickersAndLists()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, listsBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, byCode);
    QFETCH(QString, enabledPickers);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, listsAfter);
    for (const QString &name : before)
        clickRadio(radio(name));
    // The lists are filled after the preparing clicks, since those clicks empty some of them. What
    // is missing at the end was therefore removed by the one click under test.
    setLists(listsBefore);

    if (byCode)
        radio(clicked)->setChecked(true);
    else
        clickRadio(radio(clicked));

    // A picker button is enabled just when its own group stands on the list choice: "FP" means
    // branches and products enabled, services disabled.
    QCOMPARE(form->sbtFilial->isEnabled(), enabledPickers.contains(u'F'));
    QCOMPARE(form->sbtServico->isEnabled(), enabledPickers.contains(u'S'));
    QCOMPARE(form->sbtProduto->isEnabled(), enabledPickers.contains(u'P'));
    for (const QString &name : checked)
        QVERIFY2(radio(name)->isChecked(), qPrintable(name));
    QCOMPARE(lists(), listsAfter);
}

void tst_SelectionLists::pickerKeysOpenTheGroupsPicker_data()
{
    QTest::addColumn<QString>("listButton");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("title"); // empty: no picker opens

    // F6 and F9 open the picker whatever modifiers are held in these rows. F5 and Enter stand for
    // keys that must open nothing; their empty title also sets the expected number of dialogs to
    // zero.
    QTest::newRow("branches F6") << "rbtListaFili" << int(Qt::Key_F6) << int(Qt::NoModifier)
                                 << "Filial";
    QTest::newRow("branches F9 with Shift")
        << "rbtListaFili" << int(Qt::Key_F9) << int(Qt::ShiftModifier) << "Filial";
    QTest::newRow("services F6 with Ctrl")
        << "rbtListaServ" << int(Qt::Key_F6) << int(Qt::ControlModifier) << "Serviço";
    QTest::newRow("services F9 with Alt")
        << "rbtListaServ" << int(Qt::Key_F9) << int(Qt::AltModifier) << "Serviço";
    QTest::newRow("products F6 with Ctrl+Shift")
        << "rbtListaProd" << int(Qt::Key_F6) << int(Qt::ControlModifier | Qt::ShiftModifier)
        << "Produto";
    QTest::newRow("products F9") << "rbtListaProd" << int(Qt::Key_F9) << int(Qt::NoModifier)
                                 << "Produto";
    QTest::newRow("products F5") << "rbtListaProd" << int(Qt::Key_F5) << int(Qt::NoModifier)
                                 << QString();
    QTest::newRow("branches Enter")
        << "rbtListaFili" << int(Qt::Key_Return) << int(Qt::NoModifier) << QString();
}

void tst_SelectionLists::pickerKeysOpenTheGroupsPicker()
{
    QFETCH(QString, listButton);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, title);
    QRadioButton *button = radio(listButton);
    // The click checks the list button, which enables the picker, and gives it the focus. The wait
    // makes sure the focus has arrived before the key is sent.
    clickRadio(button);
    QTRY_VERIFY(button->hasFocus());

    QString focusedInPicker;
    ModalAnswer person([&](QWidget *) {
        if (QWidget *focused = QApplication::focusWidget())
            focusedInPicker = focused->objectName();
        pressKey(Qt::Key_Escape);
    });
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(person.count, title.isEmpty() ? 0 : 1);
    QCOMPARE(person.title, title);
    // The picker opens on its filter box when it was opened by F6 or F9.
    if (!title.isEmpty())
        QCOMPARE(focusedInPicker, QStringLiteral("edtFiltro"));
    // The key must be used up by the time the picker has closed, or a later opening by mouse could
    // be taken for one by key.
    QCOMPARE(KeyPressed, quint16(0));
    QCOMPARE(sink->texts, QStringList());
}

void tst_SelectionLists::branchPickerEmptiesTheServicesWhenConfirmed_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("branchesBefore");
    QTest::addColumn<QString>("branches");
    QTest::addColumn<QString>("services");

    // The two confirmed rows mark the first branch offered. Without a group that is 0001; for
    // group 0000000007 it is 0002, which shows that the offer really came from the group. The
    // cancelled row must leave both lists as they were.
    QTest::newRow("operator's branches, confirmed")
        << QString() << true << QString() << "_0001_" << QString();
    QTest::newRow("group's branches, confirmed")
        << "0000000007" << true << QString() << "_0002_" << QString();
    QTest::newRow("cancelled") << QString() << false << "_0004_"
                               << "_0004_"
                               << "_0001ALM_";
}

void tst_SelectionLists::branchPickerEmptiesTheServicesWhenConfirmed()
{
    QFETCH(QString, group);
    QFETCH(bool, confirm);
    QFETCH(QString, branchesBefore);
    QFETCH(QString, branches);
    QFETCH(QString, services);
    form->medCdGrupo->SetText(group);
    // The order of these steps matters. Choosing the branch list empties the services, and so does
    // choosing the service list, so the service key is set after both clicks. The branches can be
    // set in between, because the second click keeps them.
    clickRadio(form->rbtListaFili);
    Access::stListaFili(*form) = branchesBefore;
    clickRadio(form->rbtListaServ);
    Access::stListaServ(*form) = QStringLiteral("_0001ALM_");
    Access::stListaProd(*form) = QStringLiteral("_000001_");

    ModalAnswer person([confirm](QWidget *) {
        if (!confirm) {
            pressKey(Qt::Key_Escape);
            return;
        }
        pressKey(Qt::Key_Space); // the first row
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtFilial, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, QStringLiteral("Filial"));
    TDataSet *offered = form->dtsFilialPesq__->DataSet();
    // The picker's data source is switched between the operator's branches and those of the group.
    // The casts to the common base give both sides of the choice one type.
    QCOMPARE(offered,
        group.isEmpty() ? static_cast<TDataSet *>(form->qryFilialPesq->Query())
                        : static_cast<TDataSet *>(form->cdsFiliGrup));
    QCOMPARE(Access::stListaFili(*form), branches);
    QCOMPARE(Access::stListaServ(*form), services);
    // The services stay on "Lista": a print asks for them again.
    QVERIFY(form->rbtListaServ->isChecked() && form->sbtServico->isEnabled());
    if (confirm) {
        // The services are now on their list choice with nothing in it, so the check of the fields
        // shows its message and stops with EAbort. After a cancel the old service is still there,
        // which is why this is checked for the confirmed rows alone.
        QVERIFY_THROWS_EXCEPTION(EAbort, form->Vd_Campos());
        QCOMPARE(sink->texts, QStringList { QStringLiteral("Serviço deve ser informado.") });
    }
}

void tst_SelectionLists::branchPickerAsksForTheGroupAtEveryOpening()
{
    QVERIFY(screen.useEcho()); // answers with a packet without branches
    form->medCdGrupo->SetText(QStringLiteral("0000000002"));
    clickRadio(form->rbtListaFili);

    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    // Two clicks must send two requests. As neither brings a branch, no dialog opens and the
    // message appears once for each click.
    QTest::mouseClick(form->sbtFilial, Qt::LeftButton);
    QTest::mouseClick(form->sbtFilial, Qt::LeftButton);

    QCOMPARE(person.count, 0);
    const QString call = QStringLiteral("GetFiliGrup(bstr=0000000002,bstr=,bstr=T,bstr=SUPERV)");
    QCOMPARE(described(screen.echo->take()), QStringList({ call, call }));
    const QString empty = QStringLiteral("Não há filial cadastrada.");
    QCOMPARE(sink->texts, QStringList({ empty, empty }));
}

void tst_SelectionLists::servicePickerAsksForTheBranchChoice_data()
{
    QTest::addColumn<bool>("singleBranch");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("branchList");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QStringList>("calls");

    // The first argument of GetServico is the branch choice in the form MontaListaFili() builds:
    // "T" for all branches, an empty string for an empty list, or the keys picked.
    QTest::newRow("all branches") << false << QString() << false << QString()
                                  << QStringList { "GetServico(bstr&=T,bstr=SUPERV)" };
    QTest::newRow("branch list, nothing picked")
        << false << QString() << true << QString()
        << QStringList { "GetServico(bstr&=,bstr=SUPERV)" };
    QTest::newRow("branch list") << false << QString() << true << "_0001_0003_"
                                 << QStringList { "GetServico(bstr&=_0001_0003_,bstr=SUPERV)" };
    // Two requests in this order: the group's branches have to be known before the services can be
    // asked for. The echo returns none, so the second call carries "_".
    QTest::newRow("group whose branches are not held yet")
        << false << "0000000002" << false << QString()
        << QStringList { "GetFiliGrup(bstr=0000000002,bstr=,bstr=T,bstr=SUPERV)",
               "GetServico(bstr&=_,bstr=SUPERV)" };
    QTest::newRow("single-branch module") << true << QString() << false << QString()
                                          << QStringList { "GetServico(bstr&=_0002_,bstr=SUPERV)" };
}

void tst_SelectionLists::servicePickerAsksForTheBranchChoice()
{
    QFETCH(bool, singleBranch);
    QFETCH(QString, group);
    QFETCH(bool, branchList);
    QFETCH(QString, picked);
    QFETCH(QStringList, calls);
    form->medCdGrupo->SetText(group);
    if (branchList)
        clickRadio(form->rbtListaFili);
    // The branches are set after the click on their own list button and before the one for the
    // services, which does not touch them.
    Access::stListaFili(*form) = picked;
    clickRadio(form->rbtListaServ);
    screen.session().singleBranch = singleBranch;
    screen.session().branch = QStringLiteral("0002");
    // The echo comes in after the preparation, so the calls it records start with the click on the
    // picker.
    QVERIFY(screen.useEcho()); // answers with a packet without services

    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    QTest::mouseClick(form->sbtServico, Qt::LeftButton);

    QCOMPARE(described(screen.echo->take()), calls);
    QCOMPARE(person.count, 0);
    QCOMPARE(sink->texts,
        QStringList { QStringLiteral("Não há serviço cadastrado para a filial informada.") });
}

void tst_SelectionLists::servicePickerFillsTheServiceList()
{
    clickRadio(form->rbtListaServ);

    ModalAnswer person([](QWidget *) {
        pressKey(Qt::Key_Space); // the first row
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtServico, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, QStringLiteral("Serviço"));
    // Rows by branch name, then service code: Escola Santa Rita's lunch first.
    QCOMPARE(Access::stListaServ(*form), QStringLiteral("_0004ALM_"));
    // The count is that of the data set behind the picker: marking one service must not reduce the
    // rows held to that one.
    QCOMPARE(form->cdsServico->RecordCount(), 15);
    QVERIFY(!shownBusyAnimation());
    QCOMPARE(sink->texts, QStringList());
}

void tst_SelectionLists::failedRequestOpensNoServicePicker_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("key"); // 0: opened with the mouse
    QTest::addColumn<QStringList>("calls");
    // Each of the two failures is tried with the mouse, F6 and F9, because the keys also set
    // KeyPressed and must leave it clean when no picker opens.
    for (const int key : { 0, int(Qt::Key_F6), int(Qt::Key_F9) }) {
        const QByteArray how = key == 0 ? "mouse" : key == Qt::Key_F6 ? "F6" : "F9";
        QTest::addRow("services refused by the server, %s", how.constData())
            << "GetServico" << key << QStringList { "GetServico(bstr&=T,bstr=SUPERV)" };
        // GetFiliGrup is the one call expected here: once the group's branches fail, the services
        // must not be asked for with a half-built choice.
        QTest::addRow("group's branches refused by the server, %s", how.constData())
            << "GetFiliGrup" << key
            << QStringList { "GetFiliGrup(bstr=0000000002,bstr=,bstr=T,bstr=SUPERV)" };
    }
}

// A key that opened no picker is not left for the next one.
void tst_SelectionLists::failedRequestOpensNoServicePicker()
{
    QFETCH(QString, failing);
    QFETCH(int, key);
    QFETCH(QStringList, calls);
    // Without a group the branches are not requested, so the failure prepared for GetFiliGrup
    // would never be met.
    if (failing == QLatin1String("GetFiliGrup"))
        form->medCdGrupo->SetText(QStringLiteral("0000000002"));
    clickRadio(form->rbtListaServ);
    QTRY_VERIFY(form->rbtListaServ->hasFocus());
    // Set after the click, which empties the services. It is compared at the end to show that a
    // failed request leaves the earlier choice as it was.
    Access::stListaServ(*form) = QStringLiteral("_0001ALM_");
    QVERIFY(screen.useEcho());
    screen.echo->answer(failing, rpc::ServerResult::error(serverFailure));

    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    if (key == 0)
        QTest::mouseClick(form->sbtServico, Qt::LeftButton);
    else
        QTest::keyClick(form->rbtListaServ, Qt::Key(key));

    QCOMPARE(person.count, 0);
    QVERIFY(!shownBusyAnimation());
    // One failure gives one message: the caller must not add a second text, such as the one for a
    // branch without services.
    QCOMPARE(sink->texts, QStringList { serverFailure });
    QCOMPARE(described(screen.echo->take()), calls);
    QCOMPARE(Access::stListaServ(*form), QStringLiteral("_0001ALM_"));
    QCOMPARE(KeyPressed, quint16(0));
}

// The products of the last level under their groups: Space on the first row,
// a group, marks every product under it, and the selection holds their keys
// in code order, as the flat list gave them.
void tst_SelectionLists::productPickerOffersOnlyLastLevelProducts()
{
    QString count;
    QString current;
    QString groupShown;
    int groupMark = -1;
    ModalAnswer person([&](QWidget *dialog) {
        count = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("trvRegistros"));
        current = tree->currentIndex().data().toString();
        pressKey(Qt::Key_Space);
        groupShown = tree->currentIndex().siblingAtColumn(1).data().toString();
        groupMark = tree->currentIndex().data(Qt::CheckStateRole).toInt();
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtProduto, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, QStringLiteral("Produto"));
    // The product picture 99.99.999 has three levels.
    const QString products
        = sqlText(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = 3"));
    QCOMPARE(count,
        QStringLiteral("0 marcados · %1 de %1 exibidos")
            .arg(products.left(products.size() - 3) + u' ' + products.right(3)));
    QCOMPARE(current, QStringLiteral("01"));
    TDataSet *rows = form->qryPesqProduto->Query();
    for (rows->First(); !rows->Eof(); rows->Next())
        QCOMPARE(form->qryPesqProdutoCDNVPRODUTO->AsString(), QStringLiteral("3"));
    const QString group = sqlText(QStringLiteral(
        "SELECT '_' || GROUP_CONCAT(CDPRODUTO, '_') || '_' FROM (SELECT CDPRODUTO FROM PRODUTO"
        " WHERE CDNVPRODUTO = 3 AND CDARVPROD LIKE '01%' ORDER BY CDARVPROD)"));
    QCOMPARE(Access::stListaProd(*form), group);
    QCOMPARE(groupMark, int(Qt::Checked));
    QCOMPARE(groupShown,
        QStringLiteral("Carnes bovinas (%1)")
            .arg(sqlText(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = 3"
                                        " AND CDARVPROD LIKE '01%'"))));
    QCOMPARE(sink->texts, QStringList());
}

QTEST_MAIN(tst_SelectionLists)
#include "tst_SelectionLists.moc"
