/*
 * Table-driven checks of the arithmetic behind planned quantities and of the conversion between
 * decimal text and whole ten-thousandths. Each data method fills the rows that the test of the
 * same name fetches and compares. The limits follow NUMERIC(15, 4), whose largest value
 * 99999999999.9999 is held as 999999999999999.
 */
#include "server/rdmPesqConsProd/PlanQuantity.h"

#include <QTest>

// Exact plan quantities in ten-thousandths: the increase by a percentage and
// its rounding, and the decimal texts the engines exchange.
class tst_PlanQuantity : public QObject
{
    Q_OBJECT

private slots:
    void planned_data();
    void planned();
    void fromText_data();
    void fromText();
    void appendText_data();
    void appendText();
};

void tst_PlanQuantity::planned_data()
{
    QTest::addColumn<qint64>("sum");
    QTest::addColumn<qint64>("factor");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<bool>("roundUp");
    QTest::addColumn<qint64>("expected"); // -1: does not fit NUMERIC(15, 4)

    QTest::newRow("as it is") << qint64(180000) << qint64(1) << 0 << false << qint64(180000);
    QTest::newRow("ten percent more")
        << qint64(180000) << qint64(1) << 10 << false << qint64(198000);
    // 3.0000 a day over 7 days gives 21.0000, so the factor multiplies the sum.
    QTest::newRow("daily quantity times the days")
        << qint64(30000) << qint64(7) << 0 << false << qint64(210000);
    // 150 * 103 / 100 is 154.5, exactly half, and becomes 155; the next row gives 153.47 and drops
    // to 153.
    QTest::newRow("half a ten-thousandth rounds away from zero")
        << qint64(150) << qint64(1) << 3 << false << qint64(155); // 0.01545
    QTest::newRow("below half rounds down")
        << qint64(149) << qint64(1) << 3 << false << qint64(153); // 0.015347
    QTest::newRow("negative half rounds away from zero")
        << qint64(-150) << qint64(1) << 3 << false << qint64(-155);
    QTest::newRow("rounded up to the next whole unit")
        << qint64(192600) << qint64(1) << 0 << true << qint64(200000); // 19.26
    // The increase comes before the rounding to whole units. Rounding 50 first would change
    // nothing and leave 53.5.
    QTest::newRow("a whole quantity stays")
        << qint64(500000) << qint64(1) << 7 << true << qint64(540000); // 53.5 -> 54
    // 20 plus 50 percent is exactly 30 and must not be pushed on to 31.
    QTest::newRow("exactly whole after the increase")
        << qint64(200000) << qint64(1) << 50 << true << qint64(300000);
    // Rounding up means toward the larger number, so -1.25 becomes -1 and not -2.
    QTest::newRow("negative rounded up toward zero")
        << qint64(-12500) << qint64(1) << 0 << true << qint64(-10000);
    QTest::newRow("largest that fits")
        << qint64(999999999999999) << qint64(1) << 0 << false << qint64(999999999999999);
    QTest::newRow("too large for the column")
        << qint64(999999999999999) << qint64(1) << 1 << false << qint64(-1);
    // 999999999999999 * 366 * 1100 is about 4e20, while a qint64 ends near 9.2e18. The result must
    // be reported as not fitting instead of wrapping around.
    QTest::newRow("product beyond 64 bits")
        << qint64(999999999999999) << qint64(366) << 1000 << false << qint64(-1);
}

void tst_PlanQuantity::planned()
{
    QFETCH(qint64, sum);
    QFETCH(qint64, factor);
    QFETCH(int, percentage);
    QFETCH(bool, roundUp);
    QFETCH(qint64, expected);
    const std::optional<qint64> quantity = PlanQuantity::planned(sum, factor, percentage, roundUp);
    // An empty result is compared as -1, so no row may use -1 as a real expected quantity.
    QCOMPARE(quantity.value_or(-1), expected);
}

void tst_PlanQuantity::fromText_data()
{
    QTest::addColumn<QString>("text");
    // Validity has its own column because 0 and -1 are both proper results of a conversion.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("four decimals") << "0.0700" << true << qint64(700);
    QTest::newRow("whole") << "3" << true << qint64(30000);
    QTest::newRow("one decimal") << "12.5" << true << qint64(125000);
    QTest::newRow("negative") << "-0.0001" << true << qint64(-1);
    QTest::newRow("no whole part") << ".25" << true << qint64(2500);
    QTest::newRow("fifth decimal rounds half away") << "0.00005" << true << qint64(1);
    QTest::newRow("fifth decimal below half") << "0.00004" << true << qint64(0);
    QTest::newRow("largest") << "99999999999.9999" << true << qint64(999999999999999);
    // This is 1000000000000000 ten-thousandths, one more than the largest allowed.
    QTest::newRow("too large") << "100000000000" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
}

void tst_PlanQuantity::fromText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, expected);
    // The string_view below points into these bytes without copying them, so they need a variable
    // that lives through the call.
    const QByteArray bytes = text.toLatin1();
    const std::optional<qint64> quantity
        = PlanQuantity::fromText(std::string_view(bytes.constData(), size_t(bytes.size())));
    // A mismatch returns here, so the dereference below is reached only with a value present.
    QCOMPARE(quantity.has_value(), valid);
    if (valid)
        QCOMPARE(*quantity, expected);
}

void tst_PlanQuantity::appendText_data()
{
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QString>("text");

    QTest::newRow("fraction") << qint64(123400) << "12.3400";
    // The four decimals are padded with zeros, and a zero stands before the point.
    QTest::newRow("below one") << qint64(5) << "0.0005";
    QTest::newRow("zero") << qint64(0) << "0.0000";
    // The whole part of -15 / 10000 is 0 and carries no sign, so the minus has to be written
    // separately.
    QTest::newRow("negative") << qint64(-15) << "-0.0015";
    QTest::newRow("largest") << qint64(999999999999999) << "99999999999.9999";
}

void tst_PlanQuantity::appendText()
{
    QFETCH(qint64, quantity);
    QFETCH(QString, text);
    // The leading x proves that the text is appended and that earlier content is kept.
    std::string out = "x";
    PlanQuantity::appendText(out, quantity);
    QCOMPARE(QString::fromStdString(out), QLatin1Char('x') + text);
}

QTEST_GUILESS_MAIN(tst_PlanQuantity)
#include "tst_PlanQuantity.moc"
