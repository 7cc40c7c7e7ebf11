// The form against a real server whose screen module offers only its six
// methods (krd-test-server --base-methods-only): the reports that read what
// ProConsPlan writes come out as from a full server; a report that reads
// what only the extension writes (the plan by service, the alphabetical
// places) is refused before any plan is asked for.

#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/RecordingSink.h"
#include "tests/output/OpenedForm.h"

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

int planCount(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB")) && query.next()
        ? query.value(0).toInt()
        : -1;
}

qsizetype linesOf(const QString &file)
{
    QFile csv(file);
    if (!csv.open(QIODevice::ReadOnly))
        return -1;
    return csv.readAll().count('\n');
}

} // namespace

class tst_BaseMethodsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportsOfProConsPlanComeOut_data();
    void reportsOfProConsPlanComeOut();
    void reportOfTheExtensionIsRefusedBeforeAnyPlan_data();
    void reportOfTheExtensionIsRefusedBeforeAnyPlan();

private:
    void choose(const QString &report, int order);

    ScreenFixture fixture;
    QTemporaryDir dir;
    std::unique_ptr<RecordingSink> sink;
    QPointer<TfrmPesqConsProd> form;
};

void tst_BaseMethodsServer::initTestCase()
{
    QVERIFY2(
        fixture.start({ QStringLiteral("--base-methods-only") }), qPrintable(fixture.failure()));
}

void tst_BaseMethodsServer::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    QTRY_COMPARE(form->cbbReportNames->count(), 4);
}

void tst_BaseMethodsServer::cleanup()
{
    closeOpenedForm(form);
    fixture.endSession();
    sink.reset();
}

// The demo week of branch 0001, every product and kind.
void tst_BaseMethodsServer::choose(const QString &report, int order)
{
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(report));
    QCOMPARE(form->cbbReportNames->currentText(), report);
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);
    form->rdgOrdena->SetItemIndex(order);
}

void tst_BaseMethodsServer::reportsOfProConsPlanComeOut_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("order");
    QTest::newRow("by branch and dish, code order")
        << QStringLiteral("Consumo planejado por filial e prato") << 0;
    QTest::newRow("by product, code order") << QStringLiteral("Consumo planejado por produto") << 0;
    QTest::newRow("by product, alphabetical order")
        << QStringLiteral("Consumo planejado por produto") << 1;
}

void tst_BaseMethodsServer::reportsOfProConsPlanComeOut()
{
    QFETCH(QString, report);
    QFETCH(int, order);
    choose(report, order);
    const QString file = dir.filePath(QStringLiteral("relatorio.csv"));
    QFile::remove(file);

    form->SaveReportTo(file);

    QCOMPARE(sink->texts, QStringList());
    QVERIFY2(linesOf(file) > 10, qPrintable(file));
    // The plan was removed after it was written.
    QCOMPARE(planCount(fixture.session().database()), 0);
}

void tst_BaseMethodsServer::reportOfTheExtensionIsRefusedBeforeAnyPlan_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("shown");
    QTest::newRow("by service") << QStringLiteral("Consumo por filial e serviço") << 0
                                << QStringLiteral("O relatório \"Consumo por filial e serviço\" lê "
                                                  "o plano por serviço, que este servidor de "
                                                  "aplicação não calcula.");
    QTest::newRow("by branch and dish, alphabetical order")
        << QStringLiteral("Consumo planejado por filial e prato") << 1
        << QStringLiteral("O relatório \"Consumo planejado por filial e prato\" em ordem "
                          "alfabética lê a ordem que este servidor de aplicação não calcula; use "
                          "a ordem por código.");
}

void tst_BaseMethodsServer::reportOfTheExtensionIsRefusedBeforeAnyPlan()
{
    QFETCH(QString, report);
    QFETCH(int, order);
    QFETCH(QString, shown);
    choose(report, order);
    const QString file = dir.filePath(QStringLiteral("recusado.csv"));
    QFile::remove(file);

    QVERIFY_THROWS_EXCEPTION(EAbort, form->SaveReportTo(file));

    QCOMPARE(sink->texts, QStringList { shown });
    QVERIFY(!QFile::exists(file));
    QCOMPARE(planCount(fixture.session().database()), 0);
}

QTEST_MAIN(tst_BaseMethodsServer)
#include "tst_BaseMethodsServer.moc"
