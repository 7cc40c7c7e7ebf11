/*
 * Table-driven check of ReportValueFormat::format: format_data() pairs a value and a format with
 * the expected text, and format() compares them under a fixed Brazilian locale, so the machine's
 * own locale plays no part.
 */
#include "platform/reports/ReportValueFormat.h"

#include <QDate>
#include <QtTest>

class tst_ReportValueFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
};

void tst_ReportValueFormat::format_data()
{
    // Names and types here must match the QFETCH lines in format().
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null is empty") << QVariant() << "#,##0.000"
                                   << "";
    QTest::newRow("integer codes keep their digits") << QVariant(12345) << ""
                                                     << "12345";
    QTest::newRow("plain decimal uses the decimal comma") << QVariant(1234.5) << ""
                                                          << "1234,5";
    // The pattern is written with a comma for groups and a point for decimals, while the result
    // takes the locale's signs; .5678 rounds to 568.
    QTest::newRow("grouped with three decimals") << QVariant(1234.5678) << "#,##0.000"
                                                 << "1.234,568";
    QTest::newRow("ungrouped with two decimals") << QVariant(1234.5) << "0.00"
                                                 << "1234,50";
    // Halves round away from zero here: rounding to even would give 2.
    QTest::newRow("no decimals rounds") << QVariant(2.5) << "#,##0"
                                        << "3";
    // The value rounds to zero at two places, and the minus sign must go with it.
    QTest::newRow("negative zero shows as zero") << QVariant(-0.0001) << "0.00"
                                                 << "0,00";
    QTest::newRow("numeric text takes a number format") << QVariant("12.5") << "0.0"
                                                        << "12,5";
    QTest::newRow("text under a number format stays") << QVariant("kg") << "0.0"
                                                      << "kg";
    QTest::newRow("date") << QVariant(QDate(2025, 3, 1)) << "dd/MM/yyyy"
                          << "01/03/2025";
    // The text is read as a date first, then written with day and month.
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

QTEST_GUILESS_MAIN(tst_ReportValueFormat)
#include "tst_ReportValueFormat.moc"
