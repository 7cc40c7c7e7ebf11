// The whole-request rules on plain values: the first fault in the screen's
// order with its catalog text and field, and the lookups at their place.

#include "request/RequestPeriod.h"
#include "request/RequestRules.h"

#include <QtTest>

using Field = RequestRules::Field;

namespace {

// A request that passes every rule: one day, every list "all", no dishes.
ConsumptionRequest valid()
{
    ConsumptionRequest request;
    request.dateFromText = QStringLiteral("02/03/2026");
    request.dateToText = request.dateFromText;
    request.dateFrom = QDate(2026, 3, 2);
    request.dateTo = request.dateFrom;
    return request;
}

} // namespace

class tst_RequestRules : public QObject
{
    Q_OBJECT
private slots:
    void firstFaultInTheScreensOrder_data();
    void firstFaultInTheScreensOrder();
    void lookupsRunAtTheirPlace();
    void groupLookupMayResetTheLists();
    void namedPeriods_data();
    void namedPeriods();
};

void tst_RequestRules::firstFaultInTheScreensOrder_data()
{
    QTest::addColumn<ConsumptionRequest>("request");
    QTest::addColumn<QString>("text"); // empty: no fault
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("focus");

    QTest::newRow("valid") << valid() << QString() << int(Field::None) << false;
    ConsumptionRequest r = valid();
    r.dateToText = QStringLiteral("31/02/2026");
    r.dateTo = QDate();
    QTest::newRow("end date is no date") << r << "Data inválida." << int(Field::DateTo) << true;
    r.branches = { false, QString() };
    QTest::newRow("an invalid date comes before an empty branch list")
        << r << "Data inválida." << int(Field::DateTo) << true;
    r = valid();
    r.branches = { false, QString() };
    r.dateFromText.clear();
    r.dateFrom = QDate();
    QTest::newRow("empty branch list before a blank date")
        << r << "Filial deve ser informada." << int(Field::Branches) << true;
    r = valid();
    r.dateFromText = QStringLiteral("  ");
    r.dateFrom = QDate();
    QTest::newRow("blank start date")
        << r << "Data inicial deve ser informada." << int(Field::DateFrom) << true;
    r = valid();
    r.dateTo = QDate(2026, 3, 1);
    r.dateToText = QStringLiteral("01/03/2026");
    r.services = { false, QString() };
    QTest::newRow("date order moves no focus, before the services")
        << r << "Data inicial deve ser menor ou igual a data final." << int(Field::None) << false;
    r = valid();
    r.services = { false, QString() };
    r.products = { false, QString() };
    QTest::newRow("empty service list")
        << r << "Serviço deve ser informado." << int(Field::Services) << true;
    r = valid();
    r.products = { false, QString() };
    QTest::newRow("empty product list")
        << r << "Produto deve ser informado." << int(Field::Products) << true;
    r = valid();
    r.products = { true, QString() };
    r.branches = { true, QString() };
    QTest::newRow("all with nothing picked passes") << r << QString() << int(Field::None) << false;
    r = valid();
    r.dishTo = QStringLiteral("0150033");
    QTest::newRow("only a last dish")
        << r << "Prato inicial deve ser informado." << int(Field::DishFrom) << true;
    r = valid();
    r.dishFrom = QStringLiteral("0150033");
    QTest::newRow("only a first dish")
        << r << "Prato final deve ser informado." << int(Field::DishTo) << true;
    r.dishTo = QStringLiteral("015");
    QTest::newRow("a longer first dish sorts after its prefix")
        << r << "Prato inicial deve ser menor ou igual ao prato final." << int(Field::DishFrom)
        << true;
    r.dishTo = r.dishFrom;
    QTest::newRow("equal dishes pass") << r << QString() << int(Field::None) << false;
    r = valid();
    r.dishFrom = QStringLiteral("a");
    r.dishTo = QStringLiteral("B");
    QTest::newRow("letter case counts, by bytes")
        << r << "Prato inicial deve ser menor ou igual ao prato final." << int(Field::DishFrom)
        << true;
    r = valid();
    r.menu = r.perCapita = r.fixed = false;
    QTest::newRow("no kind, last and without focus")
        << r << "Tipo de Consumo deve ser informado." << int(Field::None) << false;
}

void tst_RequestRules::firstFaultInTheScreensOrder()
{
    QFETCH(ConsumptionRequest, request);
    QFETCH(QString, text);
    QFETCH(int, field);
    QFETCH(bool, focus);

    const std::optional<RequestRules::Fault> fault = RequestRules::firstFault(request, {});
    QCOMPARE(fault.has_value(), !text.isEmpty());
    if (!fault)
        return;
    QCOMPARE(fault->text, text);
    QCOMPARE(int(fault->field), field);
    QCOMPARE(fault->focus, focus);
}

// The group first; the dishes after the lists, first then last, and only
// when the lists passed.
void tst_RequestRules::lookupsRunAtTheirPlace()
{
    QStringList ran;
    RequestRules::Lookups lookups;
    lookups.group = [&ran](ConsumptionRequest &) { ran << QStringLiteral("group"); };
    lookups.dish = [&ran](Field dish) {
        ran << (dish == Field::DishFrom ? QStringLiteral("from") : QStringLiteral("to"));
    };
    ConsumptionRequest request = valid();
    request.menu = request.perCapita = request.fixed = false;
    QVERIFY(RequestRules::firstFault(request, lookups));
    QCOMPARE(ran, QStringList({ "group", "from", "to" }));

    ran.clear();
    request.products = { false, QString() };
    QCOMPARE(RequestRules::firstFault(request, lookups)->field, Field::Products);
    QCOMPARE(ran, QStringList { "group" });

    ran.clear();
    lookups.group = [](ConsumptionRequest &) { throw std::runtime_error("unknown group"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, RequestRules::firstFault(request, lookups));
    QVERIFY(ran.isEmpty());
}

// A group code brought to its stored form is a change of the group, which
// puts the branches back on "all": the rules read the request as it left.
void tst_RequestRules::groupLookupMayResetTheLists()
{
    ConsumptionRequest request = valid();
    request.branches = { false, QString() };
    RequestRules::Lookups lookups;
    lookups.group = [](ConsumptionRequest &checked) { checked.branches = { true, QString() }; };
    QVERIFY(!RequestRules::firstFault(request, lookups));
}

void tst_RequestRules::namedPeriods_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    const QDate sunday(2026, 3, 8);
    QTest::newRow("hoje") << "hoje" << sunday << sunday << sunday;
    QTest::newRow("amanha at the end of a month")
        << "amanha" << QDate(2026, 2, 28) << QDate(2026, 3, 1) << QDate(2026, 3, 1);
    QTest::newRow("semana of a Sunday ends that day")
        << "semana" << sunday << QDate(2026, 3, 2) << sunday;
    QTest::newRow("semana of a Monday starts that day")
        << "semana" << QDate(2026, 3, 2) << QDate(2026, 3, 2) << sunday;
    QTest::newRow("proxima-semana across a month")
        << "proxima-semana" << QDate(2026, 3, 26) << QDate(2026, 3, 30) << QDate(2026, 4, 5);
    QTest::newRow("mes of a leap February")
        << "mes" << QDate(2028, 2, 10) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    QTest::newRow("proximo-mes of the 31st")
        << "proximo-mes" << QDate(2026, 1, 31) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    QTest::newRow("proximo-mes of December")
        << "proximo-mes" << QDate(2026, 12, 5) << QDate(2027, 1, 1) << QDate(2027, 1, 31);
    QTest::newRow("proximos-7-dias across a year")
        << "proximos-7-dias" << QDate(2026, 12, 28) << QDate(2026, 12, 28) << QDate(2027, 1, 3);
    QTest::newRow("unknown name") << "ontem" << sunday << QDate() << QDate();
}

void tst_RequestRules::namedPeriods()
{
    QFETCH(QString, name);
    QFETCH(QDate, day);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const std::optional<RequestPeriod::Days> days = RequestPeriod::of(name, day);
    QCOMPARE(days.has_value(), first.isValid());
    if (!days)
        return;
    QCOMPARE(days->first, first);
    QCOMPARE(days->last, last);
}

QTEST_GUILESS_MAIN(tst_RequestRules)
#include "tst_RequestRules.moc"
