/*
 * Checks that Replicate joins the given number of copies of a text, and gives an empty text when
 * there is nothing to repeat.
 */
#include "services/vrx/Replicate.h"

#include <QtTest>

class tst_Replicate : public QObject
{
    Q_OBJECT

private slots:
    void Replicate_data();
    void Replicate();
};

void tst_Replicate::Replicate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("repeated");

    QTest::newRow("filler of five") << "z" << 5 << "zzzzz";
    QTest::newRow("longer text") << "ab" << 3 << "ababab";
    QTest::newRow("once") << "ab" << 1 << "ab";
    QTest::newRow("zero times") << "z" << 0 << "";
    // A negative count behaves like zero, so a caller can pass a difference without checking its
    // sign.
    QTest::newRow("negative times") << "z" << -2 << "";
    QTest::newRow("empty text") << "" << 4 << "";
}

void tst_Replicate::Replicate()
{
    QFETCH(QString, text);
    QFETCH(int, times);
    QFETCH(QString, repeated);
    // The :: is needed because the test slot of the same name hides the free function.
    QCOMPARE(::Replicate(text, times), repeated);
}

QTEST_GUILESS_MAIN(tst_Replicate)
#include "tst_Replicate.moc"
