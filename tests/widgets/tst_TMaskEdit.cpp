/*
 * Drives a TMaskEdit with masks, key presses and calls from code, and compares what it displays,
 * what Text() hands back and when OnChange and OnExit run. For each run init() builds a new window
 * holding the edit and a plain QLineEdit that can take the focus, and counts OnChange calls in
 * changes. An exception thrown by a handler either reaches the calling code or ends up in
 * reportedErrors by way of recordException, which initTestCase() installs once.
 */
#include "platform/widgets/ScreenFonts.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/WidgetGuard.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace {

// Global because the reporter is a plain function without access to the test object; init()
// empties it so that no run sees the errors of an earlier one.
QStringList reportedErrors;

// An exception_ptr can be read only by throwing it again. Handlers in these tests must throw
// something derived from std::exception, since other types are not caught here.
void recordException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        reportedErrors << QString::fromUtf8(e.what());
    }
}

} // namespace

class tst_TMaskEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedText_data();
    void typedText();
    void setText_data();
    void setText();
    void sameTextFiresNoChange();
    void typingFiresChangeForEachCharacter();
    void changeMaskKeepsTypedCharacters_data();
    void changeMaskKeepsTypedCharacters();
    void exceptionOfChangeFromCodeReachesCaller();
    void exceptionOfChangeAfterTypingIsReported();
    void exitRunsWhenFocusMovesOn();

private:
    // Owns the layout and both edits, which are its children. edit and next therefore point to
    // live objects only between init() and cleanup().
    std::unique_ptr<QWidget> window;
    TMaskEdit *edit = nullptr;
    QLineEdit *next = nullptr;
    int changes = 0;
};

void tst_TMaskEdit::initTestCase()
{
    substituteScreenFonts();
    krdwidgets::setExceptionReporter(&recordException);
}

void tst_TMaskEdit::init()
{
    window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(window.get());
    edit = new TMaskEdit(window.get());
    next = new QLineEdit(window.get());
    layout->addWidget(edit);
    layout->addWidget(next);
    changes = 0;
    // On a wrong sender QCOMPARE records the failure and returns from the lambda alone: changes is
    // not raised and the test function carries on.
    edit->OnChange = [this](QObject *sender) {
        QCOMPARE(sender, edit);
        ++changes;
    };
    reportedErrors.clear();
}

void tst_TMaskEdit::cleanup()
{
    window.reset();
}

// The masks have up to three parts split by semicolons: the picture, a save flag and the character
// shown for an unfilled position. With flag 0 Text() holds just the entered characters; with flag
// 1 it includes the literals of the picture.
void tst_TMaskEdit::typedText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("code picture, two digits typed") << "99.99.999;0;_"
                                                    << "12"
                                                    << "12";
    QTest::newRow("code picture, all digits typed") << "99.99.999;0;_"
                                                    << "1234567"
                                                    << "1234567";
    QTest::newRow("save flag 1 keeps the literals") << "99.99.999;1;_"
                                                    << "1234567"
                                                    << "12.34.567";
    // The literal before the last typed digit is kept, but the unfilled rest goes, including the
    // second dot: 123 gives 12.3 and not 12.3_.___.
    QTest::newRow("save flag 1, partly typed") << "99.99.999;1;_"
                                               << "123"
                                               << "12.3";
    QTest::newRow("upper case") << ">aaaa;0; "
                                << "ab1c"
                                << "AB1C";
    QTest::newRow("lower case") << "<LLL;0;_"
                                << "ABC"
                                << "abc";
    // The refused 1 does not use up a position, so b still lands in the second one.
    QTest::newRow("letter position refuses a digit") << "LL;0;_"
                                                     << "a1b"
                                                     << "ab";
    // Two of three required digits are there, and Text() still hands them back; reading an
    // incomplete entry is no error.
    QTest::newRow("required digits") << "000;0;_"
                                     << "12"
                                     << "12";
    // The mask itself reads \A99: the backslash turns A into a literal, so 12 fills the two digit
    // positions and flag 1 puts the A in front.
    QTest::newRow("escaped literal kept") << "\\A99;1;_"
                                          << "12"
                                          << "A12";
    // Leaving the flag out works like flag 1, so the dash comes back in the text.
    QTest::newRow("mask without save flag keeps literals") << "99-99"
                                                           << "1234"
                                                           << "12-34";
    QTest::newRow("no mask") << ""
                             << "12.34"
                             << "12.34";
    QTest::newRow("nothing typed") << "99.99.999;0;_"
                                   << ""
                                   << "";
}

void tst_TMaskEdit::typedText()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    edit->SetEditMask(mask);
    edit->setFocus();
    // Typing has to begin at the first position of the mask. QTest sends the keys straight to the
    // widget, so the window need not be shown.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->Text(), text);
}

void tst_TMaskEdit::setText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("textBack");
    QTest::newRow("text without literals") << "99.99.999;0;_"
                                           << "1234567"
                                           << "12.34.567"
                                           << "1234567";
    // A space in the given text marks a position as unfilled. The third position shows the blank
    // character and comes back as a space, while the unfilled positions after the 4 are left out
    // of Text().
    QTest::newRow("unfilled middle position is a blank") << "99.99.999;0;_"
                                                         << "12 4"
                                                         << "12._4.___"
                                                         << "12 4";
    QTest::newRow("date with literals") << "99/99/9999;1;_"
                                        << "12/03/2026"
                                        << "12/03/2026"
                                        << "12/03/2026";
    // The blank character is a space here, so the display is padded to the four positions of the
    // mask, but Text() ends after AB.
    QTest::newRow("upper-cased into the mask") << ">aaaa;0; "
                                               << "ab"
                                               << "AB  "
                                               << "AB";
    QTest::newRow("no mask") << ""
                             << "abc"
                             << "abc"
                             << "abc";
}

void tst_TMaskEdit::setText()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QString, textBack);
    edit->SetEditMask(mask);
    edit->SetText(text);
    QCOMPARE(edit->displayText(), display);
    QCOMPARE(edit->Text(), textBack);
    // One change in total for both calls, however many characters and literals SetText() puts in.
    QCOMPARE(changes, 1);
}

void tst_TMaskEdit::sameTextFiresNoChange()
{
    edit->SetEditMask(QStringLiteral("99.99.999;0;_"));
    edit->SetText(QStringLiteral("1234567"));
    edit->SetText(QStringLiteral("1234567"));
    // Under flag 0 this is the same value as 1234567, because the dots fall on the literals of the
    // mask. It therefore counts as no change, just like the repeated call before it.
    edit->SetText(QStringLiteral("12.34.567"));
    QCOMPARE(changes, 1);
    edit->SetText(QString());
    QCOMPARE(changes, 2);
    QCOMPARE(edit->Text(), QString());
}

void tst_TMaskEdit::typingFiresChangeForEachCharacter()
{
    edit->SetEditMask(QStringLiteral("99.99.999;0;_"));
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("123"));
    // Three keys give three changes: stepping over the dot between 2 and 3 does not add a fourth.
    QCOMPARE(changes, 3);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(changes, 4);
    QCOMPARE(edit->Text(), QStringLiteral("12"));
}

void tst_TMaskEdit::changeMaskKeepsTypedCharacters_data()
{
    QTest::addColumn<QString>("oldMask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("newMask");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("newText");
    QTest::newRow("plain text into a code picture") << ""
                                                    << "1234567"
                                                    << "99.99.999;0;_"
                                                    << "12.34.567"
                                                    << "1234567";
    // The dots of the plain text are matched with the literals of the new mask and do not take up
    // digit positions, so the result equals that of the row above.
    QTest::newRow("plain text with literals into a code picture") << ""
                                                                  << "12.34.567"
                                                                  << "99.99.999;0;_"
                                                                  << "12.34.567"
                                                                  << "1234567";
    QTest::newRow("one picture to another") << "99.99.999;0;_"
                                            << "1234567"
                                            << "999.9999;0;_"
                                            << "123.4567"
                                            << "1234567";
    // The new mask has two positions, so the last five digits are lost.
    QTest::newRow("a shorter picture cuts the code") << "99.99.999;0;_"
                                                     << "1234567"
                                                     << "99;0;_"
                                                     << "12"
                                                     << "12";
    // The old mask had flag 0, so the text that stays is the one without dots.
    QTest::newRow("removing the mask keeps the text") << "99.99.999;0;_"
                                                      << "1234567"
                                                      << ""
                                                      << "1234567"
                                                      << "1234567";
}

void tst_TMaskEdit::changeMaskKeepsTypedCharacters()
{
    QFETCH(QString, oldMask);
    QFETCH(QString, text);
    QFETCH(QString, newMask);
    QFETCH(QString, display);
    QFETCH(QString, newText);
    edit->SetEditMask(oldMask);
    edit->SetText(text);
    edit->SetEditMask(newMask);
    // EditMask() must return the whole mask as it was given, with save flag and blank character.
    QCOMPARE(edit->EditMask(), newMask);
    QCOMPARE(edit->displayText(), display);
    QCOMPARE(edit->Text(), newText);
}

void tst_TMaskEdit::exceptionOfChangeFromCodeReachesCaller()
{
    edit->OnChange = [](QObject *) { throw std::runtime_error("refused"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, edit->SetText(QStringLiteral("abc")));
    // The text is already in place when OnChange runs, so a throwing handler does not undo it.
    QCOMPARE(edit->Text(), QStringLiteral("abc"));
    // An exception goes one way only: having reached the caller, it must not be reported as well.
    QVERIFY(reportedErrors.isEmpty());
}

// After a key press there is no calling code to catch the exception, and Qt does not support
// exceptions passing through its event delivery. The edit has to hand it to the reporter, and the
// typed character stays.
void tst_TMaskEdit::exceptionOfChangeAfterTypingIsReported()
{
    edit->OnChange = [](QObject *) { throw std::runtime_error("refused"); };
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(edit->Text(), QStringLiteral("x"));
    QCOMPARE(reportedErrors, QStringList { QStringLiteral("refused") });
}

void tst_TMaskEdit::exitRunsWhenFocusMovesOn()
{
    int exits = 0;
    edit->OnExit = [&](QObject *sender) {
        QCOMPARE(sender, edit);
        ++exits;
    };
    window->show();
    // Focus moves between widgets only in an active window, so the hasFocus() checks would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(exits, 1);
    QTest::keyClick(next, Qt::Key_Backtab);
    QVERIFY(edit->hasFocus());
    // Coming back into the edit is not an exit, so the count stays at 1.
    QCOMPARE(exits, 1);
}

QTEST_MAIN(tst_TMaskEdit)
#include "tst_TMaskEdit.moc"
