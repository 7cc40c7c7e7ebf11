// The work of a form, used as a person would disturb it: keys, clicks and
// shortcuts on the windows open when it started are refused, Esc asks it to
// stop, close requests pass to their window, the work's own dialogs take
// their input, and what waits for the end runs once it has ended.

#include "services/vrx/FormWork.h"
#include "services/vrx/MensErro.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

// Each test runs against a fresh, active window with an edit, a button and an F8 shortcut. The
// work lasts as long as a FormWork object lives, so the scopes inside the tests decide when it
// starts and ends.
class tst_FormWork : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void inputToOpenWindowsIsRefused_data();
    void inputToOpenWindowsIsRefused();
    void escAsksToStopAndCloseKeysPass();
    void dialogOfTheWorkTakesInput();
    void whatWaitsForTheEndRunsAfterIt();
    void closingClosesTheDialogsOfTheWork();
    void cleanupIsNotStopped();

private:
    std::unique_ptr<QMainWindow> window;
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
    int clicks = 0;
    int shortcuts = 0;
};

void tst_FormWork::init()
{
    window = std::make_unique<QMainWindow>();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    edit = new QLineEdit(central);
    button = new QPushButton(QStringLiteral("OK"), central);
    layout->addWidget(edit);
    layout->addWidget(button);
    window->setCentralWidget(central);
    clicks = 0;
    shortcuts = 0;
    connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    auto *f8 = new QShortcut(QKeySequence(Qt::Key_F8), window.get());
    connect(f8, &QShortcut::activated, this, [this] { ++shortcuts; });
    window->show();
    // Focus and shortcuts work only in an active window, so input sent earlier could be lost for
    // reasons that have nothing to do with FormWork.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    edit->setFocus();
}

void tst_FormWork::cleanup()
{
    window.reset();
    // The running state is shared by the whole process, so work left over here would disturb the
    // next test.
    QCOMPARE(FormWork::Running(), false);
}

void tst_FormWork::inputToOpenWindowsIsRefused_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("typing into an edit") << "type";
    QTest::newRow("clicking a button") << "click";
    QTest::newRow("a shortcut of the window") << "shortcut";
    QTest::newRow("Enter on a focused button") << "enter";
}

void tst_FormWork::inputToOpenWindowsIsRefused()
{
    QFETCH(QString, input);
    // The same input is sent during the work and again after it. The second run shows that it does
    // have an effect when nothing refuses it.
    const auto send = [&] {
        if (input == QLatin1String("type"))
            QTest::keyClicks(edit, QStringLiteral("ab"));
        else if (input == QLatin1String("click"))
            QTest::mouseClick(button, Qt::LeftButton);
        else if (input == QLatin1String("shortcut"))
            QTest::keyClick(edit, Qt::Key_F8);
        else {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        }
    };
    {
        const FormWork work;
        send();
        QCOMPARE(edit->text(), QString());
        QCOMPARE(clicks, 0);
        QCOMPARE(shortcuts, 0);
        // Refused input must not be mistaken for a request to stop.
        QCOMPARE(FormWork::CancelRequested(), FormWork::Cancel::None);
    }
    send();
    // Typing "ab" leaves two characters in the edit, while the other inputs raise one counter by
    // one. The sum also shows that input refused earlier was dropped and not delivered late.
    QCOMPARE(edit->text().size() + clicks + shortcuts, input == QLatin1String("type") ? 2 : 1);
}

void tst_FormWork::escAsksToStopAndCloseKeysPass()
{
    int closeKeys = 0;
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), window.get());
    connect(close, &QShortcut::activated, this, [&] { ++closeKeys; });
    // Read beforehand and compared relatively, since the serial is shared and earlier tests may
    // already have raised it.
    const int serial = FormWork::CancelSerial();
    const FormWork work;
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(FormWork::CancelRequested(), FormWork::Cancel::User);
    QCOMPARE(FormWork::CancelSerial(), serial + 1);
    // The request stays pending after Esc, and the work learns of it as an EAbort at its next
    // check.
    QVERIFY_THROWS_EXCEPTION(EAbort, FormWork::CheckCancel());
    // Ctrl+F4 still reaches its shortcut while work runs and a stop is already pending.
    QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(closeKeys, 1);
}

void tst_FormWork::dialogOfTheWorkTakesInput()
{
    const FormWork work;
    // Created after the work began, so it is not among the windows whose input is refused.
    QDialog dialog(window.get());
    auto *answer = new QLineEdit(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(answer, QStringLiteral("sim"));
    QCOMPARE(answer->text(), QStringLiteral("sim"));
    QTest::keyClick(answer, Qt::Key_Escape); // the dialog's own Esc
    QCOMPARE(FormWork::CancelRequested(), FormWork::Cancel::None);
}

void tst_FormWork::whatWaitsForTheEndRunsAfterIt()
{
    int ran = 0;
    QObject dies;
    {
        const FormWork outer;
        {
            const FormWork inner;
            FormWork::WhenIdle(this, [&] { ++ran; });
            auto *gone = new QObject;
            FormWork::WhenIdle(gone, [&] { ran += 100; });
            delete gone;
        }
        QVERIFY(FormWork::Running());
        QCoreApplication::processEvents(); // nothing is posted while the work runs
        QCOMPARE(ran, 0);
    }
    QVERIFY(!FormWork::Running());
    QTRY_COMPARE(ran, 1);
    QCoreApplication::processEvents(); // posted with the first; its context is gone
    QCOMPARE(ran, 1);
}

void tst_FormWork::closingClosesTheDialogsOfTheWork()
{
    const FormWork work;
    QDialog dialog(window.get());
    // Fires inside the event loop of exec() below. The Closing request has to reject the dialog,
    // or exec() would not return until the fallback accepts it and fails the comparison.
    QTimer::singleShot(100, this, [] { FormWork::RequestCancel(FormWork::Cancel::Closing); });
    QTimer::singleShot(10000, &dialog, &QDialog::accept); // only if it were left open
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(FormWork::CancelRequested(), FormWork::Cancel::Closing);
    FormWork::RequestCancel(FormWork::Cancel::User); // Closing stays
    QCOMPARE(FormWork::CancelRequested(), FormWork::Cancel::Closing);
}

void tst_FormWork::cleanupIsNotStopped()
{
    const FormWork work;
    // The check is made before any request, so it can report the one that comes later.
    const std::function<bool()> cancelled = FormWork::CallCancelCheck();
    QVERIFY(!cancelled());
    {
        // While this object lives, a stop request is held back from both checks, the one made
        // inside and the one made before, so the cleaning up can finish.
        const FormWork::Cleanup cleanup;
        const std::function<bool()> cleaning = FormWork::CallCancelCheck();
        FormWork::RequestCancel(FormWork::Cancel::User);
        QVERIFY(!cleaning());
        QVERIFY(!cancelled());
    }
    // The request was deferred and not lost: the earlier check reports it once the cleanup has
    // ended.
    QVERIFY(cancelled());
    // A check made after the request starts clean, so an old request does not stop a new call.
    QVERIFY(!FormWork::CallCancelCheck()());
}

QTEST_MAIN(tst_FormWork)
#include "tst_FormWork.moc"
