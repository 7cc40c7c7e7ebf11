/*
 * Checks how Ajusta brings a text to a given length, first rule by rule and then in its two uses:
 * completing a typed group code and building the bounds of a dish range. The range tests take
 * level lengths from a TDBPicture and compare the bounds with codes by ordinal order. The last two
 * tests repeat both uses on codes that demoColumn reads from the demo data, so they depend on that
 * data being there and not empty.
 */
#include "db/ParamKeys.h"
#include "services/vrx/Ajusta.h"
#include "services/vrx/TDBPicture.h"
#include "tests/vrx/DemoColumn.h"

#include <QtTest>

class tst_Ajusta : public QObject
{
    Q_OBJECT

private slots:
    void fillRule_data();
    void fillRule();
    void typedGroupCodeEqualsStoredCode_data();
    void typedGroupCodeEqualsStoredCode();
    void dishRangeBoundsEncloseEveryCode_data();
    void dishRangeBoundsEncloseEveryCode();
    void demoGroupCodesMatchTypedNumbers();
    void demoDishesLieWithinTheBlankRange();
};

// The rows fall into cases by content: digits are padded with zeros on the left, one repeated
// character is repeated further, and other text gets blanks on the right. Longer text is cut at
// the end in each case.
void tst_Ajusta::fillRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("adjusted");

    // Zero padding and repetition agree here, as both turn "0" into "00".
    QTest::newRow("lower bound of a first level") << "0" << 2 << "00";
    QTest::newRow("upper bound of the full length") << "z" << 7 << "zzzzzzz";
    QTest::newRow("typed group code gets zeros on the left") << "1" << 10 << "0000000001";
    // The text is already four characters long, so testing the length before dropping the blanks
    // would wrongly leave it unchanged.
    QTest::newRow("blanks around a number are dropped") << "  12" << 4 << "0012";
    QTest::newRow("blanks around a number, shorter width") << " 12 " << 10 << "0000000012";
    // Digits are cut on the right as well, so the leading ones survive and the number's value is
    // not kept.
    QTest::newRow("too long keeps the first characters") << "123456" << 4 << "1234";
    QTest::newRow("too long text keeps the first characters") << "abcdef" << 3 << "abc";
    QTest::newRow("already at length is unchanged") << "0012" << 4 << "0012";
    QTest::newRow("repeated character repeats to length") << "zz" << 5 << "zzzzz";
    QTest::newRow("other text gets blanks on the right") << "ab" << 4 << "ab  ";
    // One letter is enough to leave the digit rule, so no zeros are added.
    QTest::newRow("letters and digits get blanks on the right") << "1a" << 4 << "1a  ";
    QTest::newRow("empty text becomes blanks") << "" << 3 << "   ";
    QTest::newRow("zero length gives empty") << "12" << 0 << "";
    QTest::newRow("negative length gives empty") << "12" << -1 << "";
}

void tst_Ajusta::fillRule()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, adjusted);
    QCOMPARE(Ajusta(text, length), adjusted);
}

// Group codes are stored as zero-padded digits at the key width of 10.
void tst_Ajusta::typedGroupCodeEqualsStoredCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("one digit") << "1"
                               << "0000000001";
    QTest::newRow("with some zeros") << "0012"
                                     << "0000000012";
    QTest::newRow("with blanks around") << " 7 "
                                        << "0000000007";
    QTest::newRow("already at width") << "0000000123"
                                      << "0000000123";
}

void tst_Ajusta::typedGroupCodeEqualsStoredCode()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QString adjusted = Ajusta(typed, 10);
    QCOMPARE(adjusted, stored);
    QCOMPARE(Ajusta(adjusted, 10), adjusted); // a second check leaves the edit unchanged
}

void tst_Ajusta::dishRangeBoundsEncloseEveryCode_data()
{
    // The codes are stored without the dots of the picture, and a code may end at any level. For
    // "999.9999" the accumulated lengths are 3 and 7, so both "001" and "0010001" are valid.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("two levels 3, 7")
        << "999.9999" << QStringList { "000", "0000000", "001", "0010001", "999", "9999999" };
    QTest::newRow("three levels 2, 4, 7")
        << "99.99.999"
        << QStringList { "00", "0000", "0000000", "01", "0101", "0101001", "99", "9999999" };
}

// The dish range's bounds when an editor is blank: "0" brought to the first
// level's length sorts before every code, "z" brought to the full length
// after every code (ordinal comparison, as the report's query compares).
void tst_Ajusta::dishRangeBoundsEncloseEveryCode()
{
    QFETCH(QString, picture);
    QFETCH(QStringList, codes);
    const TDBPicture dish(picture);
    // TamAcNivel takes the level number as text and gives the accumulated length, so level 1 of
    // "999.9999" gives 3 and the lower bound "000". The last level gives 7 and the upper bound
    // "zzzzzzz".
    const QString lower = Ajusta(QStringLiteral("0"), dish.TamAcNivel(QStringLiteral("1")));
    const QString upper
        = Ajusta(QStringLiteral("z"), dish.TamAcNivel(QString::number(dish.GetTtNiveis())));
    QCOMPARE(lower.size(), dish.TamAcNivel(QStringLiteral("1")));
    QCOMPARE(upper, QStringLiteral("zzzzzzz"));
    for (const QString &code : codes) {
        // Equality is allowed because "000" is itself a code. Longer codes such as "0000000" still
        // sort after it, since a prefix comes first.
        QVERIFY2(QString::compare(lower, code) <= 0, qPrintable(lower + " > " + code));
        // Strict, because "z" sorts after every digit and so no numeric code can reach the bound.
        QVERIFY2(QString::compare(code, upper) < 0, qPrintable(code + " >= " + upper));
    }
}

void tst_Ajusta::demoGroupCodesMatchTypedNumbers()
{
    const QStringList stored = demoColumn(QStringLiteral("SELECT CDGRUPFILI FROM GRUPFILI"));
    // With no rows the loop would check nothing and the test would pass.
    QVERIFY(!stored.isEmpty());
    for (const QString &code : stored) {
        // The trip through a number drops the leading zeros, as a user would when typing:
        // "0000000001" becomes "1", and Ajusta has to restore the nine zeros.
        const QString typed = QString::number(code.toLongLong());
        QCOMPARE(Ajusta(typed, 10), code);
    }
}

void tst_Ajusta::demoDishesLieWithinTheBlankRange()
{
    const TDBPicture dish(
        demoColumn(QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"),
            { QString::fromLatin1(ParamKeys::dishPicture) })
            .value(0));
    // With fewer than two levels, both bounds would be built at the same length and the test would
    // not cover a dish picture with levels.
    QVERIFY(dish.GetTtNiveis() >= 2);
    const QString lower = Ajusta(QStringLiteral("0"), dish.TamAcNivel(QStringLiteral("1")));
    const QString upper
        = Ajusta(QStringLiteral("z"), dish.TamAcNivel(QString::number(dish.GetTtNiveis())));
    const QStringList codes = demoColumn(QStringLiteral("SELECT CDPRATO FROM PRATO"));
    QVERIFY(!codes.isEmpty());
    for (const QString &code : codes) {
        QVERIFY2(QString::compare(lower, code) <= 0, qPrintable(code));
        QVERIFY2(QString::compare(code, upper) < 0, qPrintable(code));
    }
}

QTEST_GUILESS_MAIN(tst_Ajusta)
#include "tst_Ajusta.moc"
