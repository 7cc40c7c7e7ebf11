/*
 * Feeds small hand-made plans into a PlanAggregator and compares the text form of its rows with
 * expected lists. Quantities go in and come out as whole ten-thousandths, so 200 means 0.02, while
 * menu portions and diners are plain counts. Each test selects its products first, then adds menus
 * before recipe lines and diners before per-capita quantities, and only at the end asks for the
 * sums with an adjustment of days, percentage and rounding. Rows refer to branches, dishes and
 * products by index, and the plan that made them is needed to turn these back into codes.
 */
#include "db/DbError.h"
#include "server/rdmPesqConsProd/PlanAggregator.h"

#include <QStringList>
#include <QTest>

namespace {

// Makes the text arguments short to write. The result points into the given text without copying
// it, which holds here because the callers pass string literals, and these live as long as the
// program.
std::string_view view(const char *text)
{
    return std::string_view(text);
}

// The rows as "branch|kind|dish|product|quantity" with four decimals.
QStringList described(const PlanAggregator &plan, const PlanAggregator::Adjustment &adjustment)
{
    QStringList rows;
    for (const PlanAggregator::Row &row : plan.rows(adjustment)) {
        // Per-capita and fixed rows belong to no dish and carry PlanCodes::none, which must not be
        // looked up in the dish table. Their dish field stays empty, as in "0001|P||P1|55.0000".
        const QString dish = row.dish == PlanCodes::none
            ? QString()
            : QString::fromStdString(plan.dishes().code(row.dish));
        // The kind is already a letter: C for menu dishes, P for per-capita and F for fixed
        // quantities. Dividing by 10000.0 is for display only: 30000 becomes "3.0000".
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(QString::fromStdString(plan.branches().code(row.branch)))
                    .arg(QLatin1Char(row.kind))
                    .arg(dish, QString::fromStdString(plan.products().code(row.product)))
                    .arg(QString::number(row.quantity / 10000.0, 'f', 4));
    }
    return rows;
}

} // namespace

// The in-memory sums of a plan: every key once, however the inputs repeat,
// the same product under every kind, only selected products, rows in code
// order, and sums that leave the range refused.
class tst_PlanAggregator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // defined there, so the two names must change together.
    void repeatedInputsSumIntoOneRow_data();
    void repeatedInputsSumIntoOneRow();
    void productUnderEveryKind();
    void onlySelectedProductsAndDishesWithRecipes();
    void rowsInCodeOrder();
    void sumOutOfRangeIsRefused();
    void productsInTreeOrderSummedOverBranches();
    void serviceRowsKeepServicesApart_data();
    void serviceRowsKeepServicesApart();
};

void tst_PlanAggregator::repeatedInputsSumIntoOneRow_data()
{
    // The input names the branch of the test that fills the plan; a name it does not know falls
    // through to the fixed quantities.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("a dish on two days and two services")
        << "menu" << QStringList { "0001|C|D1|P1|3.0000" }; // (100 + 50) x 0.02
    QTest::newRow("a recipe line given twice")
        << "recipe" << QStringList { "0001|C|D1|P1|3.0000" }; // 100 x (0.01 + 0.02)
    QTest::newRow("diners of two services")
        << "perCapita" << QStringList { "0001|P||P1|55.0000" }; // 200 x 0.25 + 50 x 0.1
    QTest::newRow("fixed quantities of two services")
        << "fixed" << QStringList { "0001|F||P1|35.0000" }; // (3 + 2) x 7 days
}

void tst_PlanAggregator::repeatedInputsSumIntoOneRow()
{
    QFETCH(QString, input);
    QFETCH(QStringList, rows);

    PlanAggregator plan;
    plan.selectProduct(view("P1"));
    if (input == QLatin1String("menu")) {
        plan.addMenu(view("0001"), view("ALM"), view("D1"), 60); // lunch, day 1
        plan.addMenu(view("0001"), view("ALM"), view("D1"), 40); // lunch, day 2
        plan.addMenu(view("0001"), view("JAN"), view("D1"), 50); // dinner, day 1
        // Portions are summed over days and services first: (60 + 40 + 50) x 200 = 30000
        // ten-thousandths, or 3.0000.
        plan.addRecipeLine(view("D1"), view("P1"), 200);
    } else if (input == QLatin1String("recipe")) {
        plan.addMenu(view("0001"), view("ALM"), view("D1"), 100);
        plan.addRecipeLine(view("D1"), view("P1"), 100);
        plan.addRecipeLine(view("D1"), view("P1"), 200);
    } else if (input == QLatin1String("perCapita")) {
        // Diners add up within their service, here 120 + 80 = 200, because each service has its
        // own per-capita quantity. Pooling all 250 diners before multiplying would give another
        // result.
        plan.addDiners(view("0001"), view("ALM"), 120);
        plan.addDiners(view("0001"), view("ALM"), 80);
        plan.addDiners(view("0001"), view("JAN"), 50);
        plan.addPerCapita(view("0001"), view("ALM"), view("P1"), 2500);
        plan.addPerCapita(view("0001"), view("JAN"), view("P1"), 1000);
        // With no diners for CAF the product is zero, so this line must leave the 55.0000 of the
        // other two services unchanged.
        plan.addPerCapita(view("0001"), view("CAF"), view("P1"), 9000); // no diners planned
    } else {
        plan.addFixed(view("0001"), view("ALM"), view("P1"), 30000);
        plan.addFixed(view("0001"), view("JAN"), view("P1"), 20000);
    }
    // All four inputs run with 7 days, yet only the fixed quantities are multiplied by them. Menus
    // and diners already come as totals of the period.
    QCOMPARE(described(plan, { 7, 0, false }), rows);
}

void tst_PlanAggregator::productUnderEveryKind()
{
    PlanAggregator plan;
    plan.selectProduct(view("P1"));
    plan.addMenu(view("0001"), view("ALM"), view("D1"), 150);
    plan.addRecipeLine(view("D1"), view("P1"), 1200);
    plan.addDiners(view("0001"), view("ALM"), 200);
    plan.addPerCapita(view("0001"), view("ALM"), view("P1"), 2500);
    plan.addFixed(view("0001"), view("ALM"), view("P1"), 30000);
    // The 10 percent applies to every kind, the 2 days to fixed quantities alone: 150 x 0.12 x 1.1
    // = 19.8, 200 x 0.25 x 1.1 = 55 and 3 x 2 x 1.1 = 6.6. One product gives three rows, since the
    // kind is part of the key.
    QCOMPARE(described(plan, { 2, 10, false }),
        (QStringList { "0001|C|D1|P1|19.8000", "0001|P||P1|55.0000", "0001|F||P1|6.6000" }));
}

void tst_PlanAggregator::onlySelectedProductsAndDishesWithRecipes()
{
    PlanAggregator plan;
    plan.selectProduct(view("P1"));
    plan.addMenu(view("0001"), view("ALM"), view("D1"), 10);
    plan.addMenu(view("0001"), view("ALM"), view("D2"), 10); // no recipe line of a selected product
    plan.addRecipeLine(view("D1"), view("P1"), 10000);
    plan.addRecipeLine(view("D1"), view("P9"), 10000); // not selected
    plan.addRecipeLine(view("D3"), view("P1"), 10000); // not on the menus
    plan.addFixed(view("0001"), view("ALM"), view("P9"), 10000);
    // These diners meet only a per-capita quantity of P9, which is not selected, so no row of kind
    // P may appear.
    plan.addDiners(view("0001"), view("ALM"), 5);
    plan.addPerCapita(view("0001"), view("ALM"), view("P9"), 10000);
    // The empty braces stand for the default adjustment, which leaves quantities as they are: 10 x
    // 1.0000 stays 10.0000.
    QCOMPARE(described(plan, {}), QStringList { "0001|C|D1|P1|10.0000" });
    // P9 is named in three calls but must not enter the product table either; being absent from
    // the rows is not enough.
    QCOMPARE(plan.products().size(), 1);
}

void tst_PlanAggregator::rowsInCodeOrder()
{
    PlanAggregator plan;
    // Products, branches and dishes are given mostly in reverse, so rows left in order of arrival
    // would fail the comparison.
    for (const char *product : { "P2", "P1" })
        plan.selectProduct(view(product));
    plan.addFixed(view("0002"), view("ALM"), view("P2"), 10000);
    plan.addMenu(view("0002"), view("ALM"), view("D2"), 1);
    plan.addMenu(view("0002"), view("ALM"), view("D1"), 1);
    plan.addMenu(view("0001"), view("ALM"), view("D2"), 1);
    for (const char *dish : { "D2", "D1" }) {
        plan.addRecipeLine(view(dish), view("P2"), 10000);
        plan.addRecipeLine(view(dish), view("P1"), 10000);
    }
    plan.addDiners(view("0001"), view("ALM"), 1);
    plan.addPerCapita(view("0001"), view("ALM"), view("P1"), 10000);
    plan.addFixed(view("0001"), view("ALM"), view("P1"), 10000);
    // The order is branch, kind, dish, product. Kinds run C, P, F, which is not alphabetical, so
    // sorting by the kind's letter would break this list.
    QCOMPARE(described(plan, {}),
        (QStringList { "0001|C|D2|P1|1.0000", "0001|C|D2|P2|1.0000", "0001|P||P1|1.0000",
            "0001|F||P1|1.0000", "0002|C|D1|P1|1.0000", "0002|C|D1|P2|1.0000",
            "0002|C|D2|P1|1.0000", "0002|C|D2|P2|1.0000", "0002|F||P2|1.0000" }));
}

void tst_PlanAggregator::sumOutOfRangeIsRefused()
{
    PlanAggregator plan;
    plan.selectProduct(view("P1"));
    plan.addMenu(view("0001"), view("ALM"), view("D1"), 2000000000);
    // This is the largest number NUMERIC(15, 4) holds, counted in ten-thousandths, so each input
    // is valid alone and only the product is too large. At about 2 x 10^24 it also exceeds 64
    // bits, so a range check made after a plain 64-bit multiplication could see a wrapped value
    // and miss it.
    plan.addRecipeLine(view("D1"), view("P1"), 999999999999999);
    try {
        // The inputs are accepted as they come; the refusal is expected here, when the sums are
        // made.
        plan.rows({});
        QFAIL("a quantity beyond NUMERIC(15, 4) was accepted");
    } catch (const DbError &error) {
        // The message must give the codes of product, dish and branch, not their indexes, so that
        // a user can find the entry.
        QCOMPARE(error.message(),
            QStringLiteral("the quantity of product P1 of dish D1 at branch 0001 does not fit "
                           "NUMERIC(15, 4)"));
    }
}

// Products follow their tree codes, not their own codes; the sums by product
// keep kinds and dishes apart and carry the group found by the tree prefix.
void tst_PlanAggregator::productsInTreeOrderSummedOverBranches()
{
    PlanAggregator plan;
    // The tree codes reverse the order of P1 and P2: 0101001 puts P2 first, 0201001 puts P1 after
    // it.
    plan.selectProduct(view("P1"), view("0201001"));
    plan.selectProduct(view("P2"), view("0101001"));
    plan.selectProduct(view("P3"), view("9901001")); // no group 99
    plan.addGroup(view("01"), view("G01"));
    plan.addGroup(view("02"), view("G02"));
    // The first two characters of a tree code select the group: 0201001 starts with 02 and gives
    // G02. P3 starts with 99, matches no group and gets an empty one.
    plan.setGroupLength(2);
    for (const char *branch : { "0002", "0001" }) {
        plan.addMenu(view(branch), view("ALM"), view("D1"), 10);
        plan.addMenu(view(branch), view("ALM"), view("D2"), 20);
        plan.addFixed(view(branch), view("ALM"), view("P1"), 10000);
        plan.addFixed(view(branch), view("ALM"), view("P3"), 10000);
    }
    for (const char *dish : { "D1", "D2" }) {
        plan.addRecipeLine(view(dish), view("P1"), 10000);
        plan.addRecipeLine(view(dish), view("P2"), 10000);
    }
    plan.addDiners(view("0001"), view("ALM"), 3);
    plan.addPerCapita(view("0001"), view("ALM"), view("P1"), 10000);
    const std::vector<PlanAggregator::Row> rows = plan.rows({});
    // The first seven rows are those of branch 0001, enough to show the order. Only this branch
    // has diners, hence the single row of kind P.
    QCOMPARE(described(plan, {}).mid(0, 7),
        (QStringList { "0001|C|D1|P2|10.0000", "0001|C|D1|P1|10.0000", "0001|C|D2|P2|20.0000",
            "0001|C|D2|P1|20.0000", "0001|P||P1|3.0000", "0001|F||P1|1.0000",
            "0001|F||P3|1.0000" }));

    QStringList sums;
    // The sums are built from the finished rows, so whatever adjustment made those rows is already
    // in them.
    for (const PlanAggregator::ProductRow &row : plan.productRows(rows)) {
        sums << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(QString::fromStdString(plan.products().code(row.product)),
                        QString::fromUtf8(plan.groupOf(row.product).data(),
                            qsizetype(plan.groupOf(row.product).size())),
                        QString(QLatin1Char(row.kind)),
                        row.dish == PlanCodes::none
                            ? QString()
                            : QString::fromStdString(plan.dishes().code(row.dish)),
                        QString::number(row.quantity));
    }
    // Sorting the texts leaves the order of productRows out of the test; only its content is
    // compared.
    sums.sort();
    // Quantities stay in ten-thousandths here. D1 has 10 portions at each of two branches, 20 x
    // 10000 = 200000; the per-capita sum is 3 x 10000 = 30000, from one branch.
    QCOMPARE(sums,
        (QStringList { "P1|G02|C|D1|200000", "P1|G02|C|D2|400000", "P1|G02|F||20000",
            "P1|G02|P||30000", "P2|G01|C|D1|200000", "P2|G01|C|D2|400000", "P3||F||20000" }));
}

void tst_PlanAggregator::serviceRowsKeepServicesApart_data()
{
    QTest::addColumn<int>("percentage");
    QTest::addColumn<bool>("roundUp");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("branchRows");

    // Lunch: D1 (100 x 0.02 + 100 x 0.0105) and D2 (40 x 0.0105) of P1 and P2;
    // dinner: D1 (50) only; per-capita and fixed quantities per service.
    const QStringList branchRows { "0001|C|D1|P1|3.0000", "0001|C|D1|P2|1.5750",
        "0001|C|D2|P2|0.4200", "0001|P||P1|55.0000", "0001|F||P1|35.0000" };
    // The lunch row of P2 joins both dishes, (100 + 40) x 0.0105 = 1.4700, while the branch rows
    // keep them apart as 1.0500 of D1 at lunch plus 0.5250 at dinner, and 0.4200 of D2.
    QTest::newRow("exact") << 0 << false
                           << QStringList { "0001|ALM|C|P1|2.0000", "0001|ALM|C|P2|1.4700",
                                  "0001|ALM|P|P1|50.0000", "0001|ALM|F|P1|21.0000",
                                  "0001|JAN|C|P1|1.0000", "0001|JAN|C|P2|0.5250",
                                  "0001|JAN|P|P1|5.0000", "0001|JAN|F|P1|14.0000",
                                  "0002|ALM|C|P1|0.2000", "0002|ALM|C|P2|0.1050" }
                           << branchRows;
    // Rounding comes last, after summing and the 10 percent, and separately for each row. P1 of D1
    // is 3.3 for the branch and becomes 4, but 2.2 and 1.1 by service become 3 and 2, so rounded
    // service rows may exceed the branch row. An exact 55 stays 55.
    QTest::newRow("rounded up per service")
        << 10 << true
        << QStringList { "0001|ALM|C|P1|3.0000", "0001|ALM|C|P2|2.0000", "0001|ALM|P|P1|55.0000",
               "0001|ALM|F|P1|24.0000", "0001|JAN|C|P1|2.0000", "0001|JAN|C|P2|1.0000",
               "0001|JAN|P|P1|6.0000", "0001|JAN|F|P1|16.0000", "0002|ALM|C|P1|1.0000",
               "0002|ALM|C|P2|1.0000" }
        << QStringList { "0001|C|D1|P1|4.0000", "0001|C|D1|P2|2.0000", "0001|C|D2|P2|1.0000",
               "0001|P||P1|61.0000", "0001|F||P1|39.0000" };
}

// The plan by service sums dishes and days but keeps services apart, in code
// order; without adjustment a branch's service rows add up to its plan rows.
void tst_PlanAggregator::serviceRowsKeepServicesApart()
{
    QFETCH(int, percentage);
    QFETCH(bool, roundUp);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, branchRows);

    PlanAggregator plan;
    for (const char *product : { "P2", "P1" })
        plan.selectProduct(view(product));
    // Branch 0002 and the dinner service go in first, so the expected order has to come from
    // sorting.
    plan.addMenu(view("0002"), view("ALM"), view("D1"), 10);
    plan.addMenu(view("0001"), view("JAN"), view("D1"), 50);
    plan.addMenu(view("0001"), view("ALM"), view("D1"), 60);
    plan.addMenu(view("0001"), view("ALM"), view("D1"), 40);
    plan.addMenu(view("0001"), view("ALM"), view("D2"), 40);
    plan.addRecipeLine(view("D1"), view("P1"), 200);
    plan.addRecipeLine(view("D1"), view("P2"), 105);
    plan.addRecipeLine(view("D2"), view("P2"), 105);
    plan.addDiners(view("0001"), view("ALM"), 200);
    plan.addDiners(view("0001"), view("JAN"), 50);
    plan.addPerCapita(view("0001"), view("ALM"), view("P1"), 2500);
    plan.addPerCapita(view("0001"), view("JAN"), view("P1"), 1000);
    plan.addFixed(view("0001"), view("JAN"), view("P1"), 20000);
    plan.addFixed(view("0001"), view("ALM"), view("P1"), 30000);
    const PlanAggregator::Adjustment adjustment { 7, percentage, roundUp };

    // This list hides the helper of the same name, which is why the last comparison calls it as
    // ::described.
    QStringList described;
    for (const PlanAggregator::ServiceRow &row : plan.serviceRows(adjustment))
        described << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(QString::fromStdString(plan.branches().code(row.branch)),
                             QString::fromStdString(plan.services().code(row.service)),
                             QString(QLatin1Char(row.kind)),
                             QString::fromStdString(plan.products().code(row.product)),
                             QString::number(row.quantity / 10000.0, 'f', 4));
    QCOMPARE(described, rows);
    // Both views are taken from one plan with the same adjustment, so asking for service rows must
    // not disturb the branch rows. The five rows compared are all those of branch 0001.
    QCOMPARE(::described(plan, adjustment).mid(0, 5), branchRows);
}

// The sums need no window system, so the test runs without a GUI application. The moc file is
// included below because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_PlanAggregator)
#include "tst_PlanAggregator.moc"
