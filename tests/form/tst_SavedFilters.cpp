// Saved filter sets on both engines: the operator's store (order of use,
// names, the set to open with, one operator's sets apart from another's), and
// the form's "Filtros salvos" driven by keys and clicks, with the sets kept
// across a restart of the host's session and of the server.

#include "form/SavedFiltersDialog.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/widgets/TRadioGroup.h"
#include "request/RequestPeriod.h"
#include "request/SavedFilters.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/EngineRows.h"
#include "tests/common/PesqConsProdTestAccess.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"
#include "tests/common/TestSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <memory>

using Access = PesqConsProdTestAccess;

class tst_SavedFilters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storeKeepsEachOperatorsSetsInOrderOfUse_data() { addEngineRows(); }
    void storeKeepsEachOperatorsSetsInOrderOfUse();
    void savedOnTheFormAndAppliedAfterARestart_data() { addEngineRows(); }
    void savedOnTheFormAndAppliedAfterARestart();
    void appliedWithoutWhatTheOperatorNoLongerSees_data() { addEngineRows(); }
    void appliedWithoutWhatTheOperatorNoLongerSees();
    void opensWithTheSetMarkedInTheDialog_data() { addEngineRows(); }
    void opensWithTheSetMarkedInTheDialog();

private:
    bool startHost(); // a server on the database and a session on both
    void stopHost();
    TfrmPesqConsProd *openForm();
    void closeForm();
    SavedFilters store(const QString &operatorCode = QStringLiteral("SUPERV"))
    {
        return SavedFilters(database->db(), operatorCode);
    }
    QString someProducts(int count);
    // Runs the dialog that `open` brings up with `answer`, as a person would.
    void inDialog(
        const std::function<void()> &open, const std::function<void(SavedFiltersDialog *)> &answer);

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<TestSession> session;
    QPointer<TfrmPesqConsProd> form;
};

void tst_SavedFilters::init()
{
    database = std::make_unique<TestDatabase>(
        QString::fromLatin1(QTest::currentDataTag()), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*database);
}

void tst_SavedFilters::cleanup()
{
    closeForm();
    stopHost();
    database.reset();
}

bool tst_SavedFilters::startHost()
{
    server = std::make_unique<TestServer>(database->url());
    if (!server->start()) {
        qWarning("%s", qPrintable(server->failure()));
        return false;
    }
    session = TestSession::screenHost(database->url(), server->port());
    session->serverHost = server->host();
    return true;
}

void tst_SavedFilters::stopHost()
{
    session.reset();
    server.reset();
}

TfrmPesqConsProd *tst_SavedFilters::openForm()
{
    form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
    if (!QTest::qWaitFor([this] { return form && !Access::boPrimAtiv(*form); }, 60000))
        qWarning("the form's first activation did not run");
    return form;
}

void tst_SavedFilters::closeForm()
{
    if (form)
        delete form->MdiChild();
}

QString tst_SavedFilters::someProducts(int count)
{
    QSqlQuery query(database->db());
    query.prepare(QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = 3"
                                 " ORDER BY CDPRODUTO"));
    QString selection = QStringLiteral("_");
    if (query.exec()) {
        for (int i = 0; i < count && query.next(); ++i)
            selection += query.value(0).toString().trimmed() + u'_';
    }
    return selection;
}

void tst_SavedFilters::inDialog(
    const std::function<void()> &open, const std::function<void(SavedFiltersDialog *)> &answer)
{
    bool answered = false;
    whenModalShown([&answered, answer](QWidget *dialog) {
        answered = true;
        auto *filters = qobject_cast<SavedFiltersDialog *>(dialog);
        QVERIFY(filters);
        answer(filters);
        if (filters->isVisible())
            QTest::keyClick(filters, Qt::Key_Escape);
    });
    open();
    QVERIFY(answered);
}

void tst_SavedFilters::storeKeepsEachOperatorsSetsInOrderOfUse()
{
    FilterSet set;
    set.request.dateFromText = QStringLiteral("02/03/2026");
    set.request.dateToText = QStringLiteral("08/03/2026");
    set.request.products = { false, QStringLiteral("_10_20_") };
    set.request.order = ConsumptionRequest::Order::Alphabetical;
    for (const char *name : { "A", "B", "C" }) {
        set.name = QString::fromLatin1(name);
        store().save(set);
    }
    store().markUsed(QStringLiteral("A"));
    const auto names = [this](const QString &operatorCode) {
        QStringList list;
        for (const FilterSet &each : store(operatorCode).list())
            list << each.name;
        return list;
    };
    QCOMPARE(names(QStringLiteral("SUPERV")), QStringList({ "A", "C", "B" }));
    QCOMPARE(names(QStringLiteral("OUTRO")), QStringList());
    QVERIFY(!store(QStringLiteral("OUTRO")).find(QStringLiteral("A")));

    const std::optional<FilterSet> read = store().find(QStringLiteral("B"));
    QVERIFY(read);
    QCOMPARE(read->request.dateFrom, QDate(2026, 3, 2));
    QCOMPARE(read->request.products.selection, QStringLiteral("_10_20_"));
    QVERIFY(!read->request.products.all);
    QCOMPARE(read->request.order, ConsumptionRequest::Order::Alphabetical);
    QVERIFY(read->period.isEmpty());

    QVERIFY_THROWS_EXCEPTION(
        SavedFilters::Error, store().rename(QStringLiteral("C"), QStringLiteral("B")));
    QVERIFY_THROWS_EXCEPTION(SavedFilters::Error, store().rename(QStringLiteral("C"), QString()));
    store().rename(QStringLiteral("C"), QStringLiteral("D"));
    store().remove(QStringLiteral("A"));
    QCOMPARE(names(QStringLiteral("SUPERV")), QStringList({ "D", "B" }));

    store().setOpening(QStringLiteral("D"));
    store().setOpening(QStringLiteral("B"));
    set.name = QStringLiteral("B");
    set.period = QStringLiteral("proxima-semana");
    store().save(set); // replaced, still the one to open with
    QVERIFY(store().opening());
    QCOMPARE(store().opening()->name, QStringLiteral("B"));
    QCOMPARE(store().opening()->period, QStringLiteral("proxima-semana"));
    const ConsumptionRequest moved = store().opening()->requestOn(QDate(2026, 3, 4));
    QCOMPARE(moved.dateFrom, QDate(2026, 3, 9));
    QCOMPARE(moved.dateToText, QStringLiteral("15/03/2026"));
    store().setOpening(QString());
    QVERIFY(!store().opening());
}

void tst_SavedFilters::savedOnTheFormAndAppliedAfterARestart()
{
    QVERIFY(startHost());
    openForm();
    QVERIFY(form);
    const QString products = someProducts(3);
    Access::stListaProd(*form) = products; // as the picker leaves it
    QTest::mouseClick(form->chkFixo, Qt::LeftButton);
    QTest::mouseClick(form->rdgOrdena->button(1), Qt::LeftButton);
    QVERIFY(!form->chkFixo->isChecked());

    inDialog([this] { QTest::mouseClick(form->sbtFiltros, Qt::LeftButton); },
        [](SavedFiltersDialog *dialog) {
            QCOMPARE(dialog->lstFiltros->count(), 0);
            QTRY_VERIFY(dialog->edtNome->hasFocus());
            QTest::keyClicks(dialog->edtNome, QStringLiteral("Compras da semana"));
            dialog->cbbPeriodo->setFocus();
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(dialog->cbbPeriodo, Qt::Key_Down);
            QCOMPARE(dialog->cbbPeriodo->currentText(), QStringLiteral("Próxima semana"));
            QTest::mouseClick(dialog->btnSalvar, Qt::LeftButton);
            QCOMPARE(dialog->lstFiltros->count(), 1);
        });
    QCOMPARE(store().list().size(), 1);

    closeForm();
    stopHost();
    QVERIFY(startHost());
    openForm();
    QVERIFY(form);
    QVERIFY(form->chkFixo->isChecked()); // the defaults: no set is marked to open with
    const QDate today = DataProc(FiliProc());
    QCOMPARE(form->depDataInic->Date(), today);

    inDialog([this] { QTest::keyClick(form->sbtFiltros, Qt::Key_Space); },
        [](SavedFiltersDialog *dialog) {
            QCOMPARE(dialog->lstFiltros->count(), 1);
            QVERIFY(dialog->lstFiltros->item(0)->text().contains(QStringLiteral("Próxima semana")));
            dialog->lstFiltros->setFocus();
            QTest::keyClick(dialog->lstFiltros, Qt::Key_Return);
        });
    const RequestPeriod::Days next = *RequestPeriod::of(QStringLiteral("proxima-semana"), today);
    QCOMPARE(form->depDataInic->Date(), next.first);
    QCOMPARE(form->depDataFina->Date(), next.last);
    QVERIFY(!form->chkFixo->isChecked());
    QCOMPARE(form->rdgOrdena->ItemIndex(), 1);
    QCOMPARE(Access::stListaProd(*form), products);
}

void tst_SavedFilters::appliedWithoutWhatTheOperatorNoLongerSees()
{
    const QString products = someProducts(2);
    FilterSet set;
    set.name = QStringLiteral("Antigas");
    set.period = QStringLiteral("hoje");
    set.request.reportName = QStringLiteral("Relatório apagado");
    set.request.dishFrom = QStringLiteral("0010001");
    set.request.branches = { false, QStringLiteral("_0001_9999_") };
    set.request.products = { false, products + QStringLiteral("NAOHA_") };
    store().save(set);
    QVERIFY(startHost());
    openForm();
    QVERIFY(form);

    RecordingSink sink;
    inDialog([this] { QTest::mouseClick(form->sbtFiltros, Qt::LeftButton); },
        [](SavedFiltersDialog *dialog) {
            QTest::mouseClick(dialog->lstFiltros->viewport(), Qt::LeftButton, {},
                dialog->lstFiltros->visualItemRect(dialog->lstFiltros->item(0)).center());
            QTest::mouseClick(dialog->btnAplicar, Qt::LeftButton);
        });
    QCOMPARE(sink.texts,
        QStringList { QStringLiteral(
            "Os filtros \"Antigas\" foram aplicados sem o que você não vê mais: o relatório "
            "\"Relatório apagado\"; filiais 9999; produtos NAOHA.") });
    QVERIFY(form->rbtListaFili->isChecked());
    QCOMPARE(Access::stListaFili(*form), QStringLiteral("_0001_"));
    QVERIFY(!form->edtNmPratoIni->text().isEmpty()); // the dish looked up as its field's exit does
    QCOMPARE(Access::stListaProd(*form), products);
}

void tst_SavedFilters::opensWithTheSetMarkedInTheDialog()
{
    FilterSet set;
    set.request.dateFromText = QStringLiteral("02/03/2026");
    set.request.dateToText = QStringLiteral("04/03/2026");
    set.request.menu = false;
    set.name = QStringLiteral("Fixo de março");
    store().save(set);
    set.name = QStringLiteral("Outro");
    store().save(set);
    QVERIFY(startHost());
    openForm();
    QVERIFY(form);

    inDialog([this] { QTest::mouseClick(form->sbtFiltros, Qt::LeftButton); },
        [](SavedFiltersDialog *dialog) {
            QCOMPARE(dialog->lstFiltros->count(), 2);
            QVERIFY(dialog->lstFiltros->item(0)->text().startsWith(QStringLiteral("Outro")));
            dialog->lstFiltros->setFocus();
            QTest::keyClick(dialog->lstFiltros, Qt::Key_Down);
            dialog->chkAbertura->setFocus();
            QTest::keyClick(dialog->chkAbertura, Qt::Key_Space);
            QVERIFY(dialog->lstFiltros->currentItem()->text().endsWith(
                QStringLiteral("(ao abrir a tela)")));
            // Renamed with its mark.
            dialog->edtNome->selectAll();
            QTest::keyClicks(dialog->edtNome, QStringLiteral("Ao abrir"));
            QTest::mouseClick(dialog->btnRenomear, Qt::LeftButton);
        });
    QVERIFY(store().opening());
    QCOMPARE(store().opening()->name, QStringLiteral("Ao abrir"));
    QVERIFY(form->chkCardapio->isChecked()); // nothing applied

    closeForm();
    openForm();
    QVERIFY(form);
    QCOMPARE(form->depDataInic->Text(), QStringLiteral("02/03/2026"));
    QCOMPARE(form->depDataFina->Text(), QStringLiteral("04/03/2026"));
    QVERIFY(!form->chkCardapio->isChecked());
}

QTEST_MAIN(tst_SavedFilters)
#include "tst_SavedFilters.moc"
