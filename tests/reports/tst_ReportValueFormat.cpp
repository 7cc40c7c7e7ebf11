#include "platform/reports/ReportDecimal.h"
#include "platform/reports/ReportValueFormat.h"

#include <QDate>
#include <QtTest>

class tst_ReportValueFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void sumsRoundOnce_data();
    void sumsRoundOnce();
};

void tst_ReportValueFormat::format_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null is empty") << QVariant() << "#,##0.000"
                                   << "";
    QTest::newRow("integer codes keep their digits") << QVariant(12345) << ""
                                                     << "12345";
    QTest::newRow("plain decimal uses the decimal comma") << QVariant(1234.5) << ""
                                                          << "1234,5";
    QTest::newRow("grouped with three decimals") << QVariant(1234.5678) << "#,##0.000"
                                                 << "1.234,568";
    QTest::newRow("ungrouped with two decimals") << QVariant(1234.5) << "0.00"
                                                 << "1234,50";
    QTest::newRow("no decimals rounds") << QVariant(2.5) << "#,##0"
                                        << "3";
    QTest::newRow("negative zero shows as zero") << QVariant(-0.0001) << "0.00"
                                                 << "0,00";
    // Four decimals are rounded in decimal: 1.4025 as a double is a hair under.
    QTest::newRow("four places half up, from a double") << QVariant(1.4025) << "0.000"
                                                        << "1,403";
    QTest::newRow("four places half up, from a small double") << QVariant(0.0025) << "#,##0.000"
                                                              << "0,003";
    QTest::newRow("four places half up, grouped") << QVariant(13034.0005) << "#,##0.000"
                                                  << "13.034,001";
    QTest::newRow("negative half rounds away from zero") << QVariant(-13.8025) << "0.000"
                                                         << "-13,803";
    QTest::newRow("numeric text of four places") << QVariant("1.4025") << "0.000"
                                                 << "1,403";
    QTest::newRow("numeric text takes a number format") << QVariant("12.5") << "0.0"
                                                        << "12,5";
    QTest::newRow("text under a number format stays") << QVariant("kg") << "0.0"
                                                      << "kg";
    QTest::newRow("date") << QVariant(QDate(2025, 3, 1)) << "dd/MM/yyyy"
                          << "01/03/2025";
    QTest::newRow("ISO text under a date format") << QVariant("2025-03-31") << "dd/MM"
                                                  << "31/03";
    QTest::newRow("text without format stays as stored") << QVariant("Batata ") << ""
                                                         << "Batata ";
}

void tst_ReportValueFormat::format()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(
        ReportValueFormat::format(value, format, QLocale(QLocale::Portuguese, QLocale::Brazil)),
        expected);
}

void tst_ReportValueFormat::sumsRoundOnce_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1,4 and 0,0025") << QVariantList { 1.4, 0.0025 } << "1,403";
    QTest::newRow("13,8 and 0,0025") << QVariantList { 13.8, 0.0025 } << "13,803";
    QTest::newRow("many tenths of a gram") << QVariantList(1000, QVariant(0.1)) << "100,000";
    QTest::newRow("texts of the database")
        << QVariantList { "28924215.0004", "0.0001" } << "28.924.215,001";
    QTest::newRow("signs cancel") << QVariantList { 2.0005, -2.0005 } << "0,000";
}

// Rows read into ReportDecimal sum exactly, and the total rounds as a row would.
void tst_ReportValueFormat::sumsRoundOnce()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    ReportDecimal sum;
    for (const QVariant &value : values)
        sum += ReportDecimal::fromValue(value).value();
    QCOMPARE(ReportValueFormat::format(
                 sum, QStringLiteral("#,##0.000"), QLocale(QLocale::Portuguese, QLocale::Brazil)),
        expected);
}

QTEST_GUILESS_MAIN(tst_ReportValueFormat)
#include "tst_ReportValueFormat.moc"
