/*
 * Checks how a mask definition of the form "mask;save;blank" is translated into Qt's own input
 * mask syntax, split into its fields, and used to turn a stored text into its display form and
 * back. All tests are data-driven and build an EditMask from the definition in the row, so no
 * state passes between them and no GUI is needed.
 */
#include "platform/widgets/EditMask.h"

#include <QTest>

class tst_EditMask : public QObject
{
    Q_OBJECT
private slots:
    void qtInputMask_data();
    void qtInputMask();
    void parsesSaveFlagAndBlank_data();
    void parsesSaveFlagAndBlank();
    void displayFromText_data();
    void displayFromText();
};

void tst_EditMask::qtInputMask_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("qtMask");
    QTest::newRow("no mask") << ""
                             << "";
    // The two digits swap meaning: 9 is optional here but required in Qt, where 0 is the optional
    // one. Copying the mask unchanged would demand each digit.
    QTest::newRow("code picture: 9 is an optional digit") << "99.99.999;0;_"
                                                          << "00.00.000;_";
    QTest::newRow("0 is a required digit") << "000;1;_"
                                           << "999;_";
    // For letters, capitals are the required form on both sides: L and l become A and a, A and a
    // become N and n, C and c become X and x.
    QTest::newRow("letters, alphanumerics, any characters") << "LlAaCc#;1;_"
                                                            << "AaNnXx#;_";
    QTest::newRow("upper case with a blank blank") << ">aaaa;0; "
                                                   << ">nnnn; ";
    // The pair <> ends case conversion and becomes Qt's single ! character.
    QTest::newRow("lower case, then case unchanged") << "<ll<>ll"
                                                     << "<aa!aa;_";
    QTest::newRow("escaped mask character is a literal") << "\\0\\A-99"
                                                         << "\\0\\A-00;_";
    // N is a plain literal here but a mask character in Qt, so it gets a backslash.
    QTest::newRow("literals that mean something to Qt are escaped") << "N#9;0;*"
                                                                    << "\\N#0;*";
    // An underscore inside the mask part is shown as a space. Without further fields the blank is
    // still "_".
    QTest::newRow("underscore is a blank literal") << "99_99"
                                                   << "00 00;_";
    QTest::newRow("date") << "99/99/9999;1;_"
                          << "00/00/0000;_";
}

void tst_EditMask::qtInputMask()
{
    QFETCH(QString, definition);
    QFETCH(QString, qtMask);
    QCOMPARE(EditMask(definition).qtInputMask(), qtMask);
}

void tst_EditMask::parsesSaveFlagAndBlank_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("saveLiterals");
    QTest::addColumn<QString>("blank");
    QTest::addColumn<int>("length");
    QTest::newRow("all three fields") << "99.99.999;0;_" << false << "_" << 9;
    // The > switches case and takes up no position, so the length is 4.
    QTest::newRow("blank is a space") << ">aaaa;0; " << false << " " << 4;
    // With the save field left out, literals are kept in the text.
    QTest::newRow("mask only: literals kept, default blank") << "99-99" << true << "_" << 5;
    QTest::newRow("empty blank field takes the default") << "99;1;" << true << "_" << 2;
    // The backslash makes the first semicolon a literal: the mask is 9, ; and 9, so the length is
    // 3 and the backslash is not counted.
    QTest::newRow("escaped separator belongs to the mask") << "9\\;9;0;#" << false << "#" << 3;
}

void tst_EditMask::parsesSaveFlagAndBlank()
{
    QFETCH(QString, definition);
    QFETCH(bool, saveLiterals);
    QFETCH(QString, blank);
    QFETCH(int, length);
    const EditMask mask(definition);
    QCOMPARE(mask.saveLiterals(), saveLiterals);
    QCOMPARE(QString(mask.blank()), blank);
    QCOMPARE(mask.length(), length);
}

void tst_EditMask::displayFromText_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textHasLiterals");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("textBack");
    QTest::newRow("text without literals") << "99.99.999;0;_"
                                           << "1234567" << false << "12.34.567"
                                           << "1234567";
    // Dots already present in the text fall on the mask's own dots and are not placed twice; on
    // the way back they are dropped again because the save field is 0.
    QTest::newRow("literals in a text for a mask that drops them")
        << "99.99.999;0;_"
        << "12.34.567" << false << "12.34.567"
        << "1234567";
    // The space holds the third digit's place, so 4 lands in the fourth: "12._4.___". Going back,
    // the inner gap returns as a space while the blanks at the end are cut.
    QTest::newRow("blank in the middle stays unfilled") << "99.99.999;0;_"
                                                        << "12 4" << false << "12._4.___"
                                                        << "12 4";
    QTest::newRow("date with its literals") << "99/99/9999;1;_"
                                            << "12/03/2026" << true << "12/03/2026"
                                            << "12/03/2026";
    // The slashes are filled in although the text lacks them. Going back, the blanks at the end go
    // together with the slash before them, leaving "12/03".
    QTest::newRow("date typed without literals") << "99/99/9999;1;_"
                                                 << "1203" << true << "12/03/____"
                                                 << "12/03";
    QTest::newRow("characters that fit nowhere are dropped") << "99;0;_"
                                                             << "a1b2" << false << "12"
                                                             << "12";
    QTest::newRow("too long a text is cut") << "99;0;_"
                                            << "1234" << false << "12"
                                            << "12";
    // The blank is a space, so "AB" is padded to four characters for display and trimmed again on
    // the way back.
    QTest::newRow("upper case") << ">aaaa;0; "
                                << "ab" << false << "AB  "
                                << "AB";
    QTest::newRow("empty text") << "99.99.999;0;_"
                                << "" << false << "__.__.___"
                                << "";
}

void tst_EditMask::displayFromText()
{
    QFETCH(QString, definition);
    QFETCH(QString, text);
    QFETCH(bool, textHasLiterals);
    QFETCH(QString, display);
    QFETCH(QString, textBack);
    const EditMask mask(definition);
    QCOMPARE(mask.displayFromText(text, textHasLiterals), display);
    // Starts from the expected display, not from the result above, so each direction is tested by
    // itself.
    QCOMPARE(mask.textFromDisplay(display), textBack);
}

QTEST_GUILESS_MAIN(tst_EditMask)
#include "tst_EditMask.moc"
