/*
 * Checks which texts EmptyString takes as empty: null, zero-length and whitespace-only ones do,
 * while any other character, even "0", makes a text count as filled.
 */
#include "services/vrx/EmptyString.h"

#include <QtTest>

class tst_EmptyString : public QObject
{
    Q_OBJECT

private slots:
    void EmptyString_data();
    void EmptyString();
};

void tst_EmptyString::EmptyString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("null") << QString() << true;
    QTest::newRow("one blank") << " " << true;
    QTest::newRow("blanks of a mask edit") << "          " << true;
    QTest::newRow("tab and line break") << "\t\n" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("text between blanks") << "  a  " << false;
}

void tst_EmptyString::EmptyString()
{
    QFETCH(QString, text);
    QFETCH(bool, empty);
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    QCOMPARE(::EmptyString(text), empty);
}

QTEST_GUILESS_MAIN(tst_EmptyString)
#include "tst_EmptyString.moc"
