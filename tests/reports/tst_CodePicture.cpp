// Codes shown with their pictures, as the screen's masks show them.

#include "platform/reports/CodePicture.h"
#include "platform/reports/ReportValueFormat.h"

#include <QtTest>

// apply() checks the picture function alone, from a table. sessionPictureByName() checks the step
// before it, where a format text such as picture:product has to lead to a picture.
class tst_CodePicture : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
    void sessionPictureByName();
};

void tst_CodePicture::apply_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("product of the last level") << "0101001" << "99.99.999" << "01.01.001";
    QTest::newRow("dish") << "0010003" << "999.9999" << "001.0003";
    // A code that ends early gets no trailing literal: 0101 gives 01.01, not 01.01. with a dot at
    // the end.
    QTest::newRow("upper level: literals between its own digits") << "0101" << "99.99.999" << "01.01";
    QTest::newRow("first level") << "01" << "99.99.999" << "01";
    QTest::newRow("already with literals") << "01.01.001" << "99.99.999" << "01.01.001";
    // Eight digits for seven places: the code comes back whole, neither cut nor half formatted.
    QTest::newRow("longer than the picture") << "01010012" << "99.99.999" << "01010012";
    QTest::newRow("no picture") << "0101001" << "" << "0101001";
    QTest::newRow("blank code") << "" << "99.99.999" << "";
    // The C++ text \\- is \- in the picture, a literal hyphen. The mark > takes no character of
    // the code, so A and B fill the two L places and 12 the digits.
    QTest::newRow("escaped literal and case marks") << "AB12" << ">LL\\-99" << "AB-12";
    QTest::newRow("letters in a code") << "10A01" << "99.a.99" << "10.A.01";
    // clang-format on
}

void tst_CodePicture::apply()
{
    QFETCH(QString, code);
    QFETCH(QString, picture);
    QFETCH(QString, shown);
    QCOMPARE(CodePicture::apply(code, picture), shown);
}

// The pictures are registered through static calls, so the order of the steps matters: each check
// sees the last picture set for the name.
void tst_CodePicture::sessionPictureByName()
{
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("99.99.999"));
    QCOMPARE(ReportValueFormat::format(
                 QStringLiteral("0101001"), QStringLiteral("picture:product"), locale),
        QStringLiteral("01.01.001"));
    // A second registration replaces the first: the same code now splits as 0, 10 and 1001. The
    // name is found in another letter case too.
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("9.99.9999"));
    QCOMPARE(ReportValueFormat::format(
                 QStringLiteral("0101001"), QStringLiteral("picture:Product"), locale),
        QStringLiteral("0.10.1001"));
    // Text after the colon that is no registered name serves as the picture itself.
    QCOMPARE(ReportValueFormat::format(
                 QStringLiteral("1001001"), QStringLiteral("picture:99.99.999"), locale),
        QStringLiteral("10.01.001"));
    QCOMPARE(ReportValueFormat::format(QVariant(), QStringLiteral("picture:product"), locale),
        QString());
}

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_CodePicture)
#include "tst_CodePicture.moc"
