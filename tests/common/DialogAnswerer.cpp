/*
 * Answers modal dialogs from timers, because a dialog's exec() blocks the test function while its
 * event loop still delivers timeouts. answerNext() answers one dialog and drops its timer;
 * ModalAnswer keeps polling and answering until it is destroyed. The key helpers send to the
 * focused widget, or to the active window when nothing has focus.
 */
#include "tests/common/DialogAnswerer.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

constexpr int pollMs = 10;

// The test function and data row running now.
QString currentTest()
{
    return QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/')
        + QString::fromLatin1(QTest::currentDataTag());
}

} // namespace

QWidget *DialogAnswerer::activeModalDialog()
{
    QWidget *dialog = QApplication::activeModalWidget();
    // Being visible is not enough: the dialog must also be the active window, so that keys sent by
    // an answer reach it.
    const bool ready = dialog && dialog->isVisible() && QApplication::activeWindow() == dialog;
    return ready ? dialog : nullptr;
}

void DialogAnswerer::answerNext(
    std::function<QWidget *()> find, std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Compared at each timeout, so a timer left over from one test or data row cannot answer a
    // dialog of the next.
    const QString test = currentTest();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, find, answer, test] {
        const bool expired = clock->elapsed() > timeoutMs || currentTest() != test;
        QWidget *dialog = expired ? nullptr : find();
        if (!dialog && !expired)
            return;
        // Stopped before the answer runs, since an answer that spins an event loop would otherwise
        // let this timer fire again.
        timer->stop();
        timer->deleteLater();
        if (dialog)
            answer(dialog);
    });
    timer->start(pollMs);
}

void whenModalShown(std::function<void(QWidget *dialog)> answer)
{
    DialogAnswerer::answerNext(&DialogAnswerer::activeModalDialog, std::move(answer));
}

ModalAnswer::ModalAnswer(std::function<void(QWidget *dialog)> answer)
    : m_timer(std::make_unique<QTimer>())
{
    QObject::connect(m_timer.get(), &QTimer::timeout, [this, answer] {
        QWidget *dialog = DialogAnswerer::activeModalDialog();
        // An answer may run the event loop while its dialog is still open; the same dialog is then
        // skipped, not answered a second time.
        if (!dialog || dialog == m_answering)
            return;
        m_answering = dialog;
        ++count;
        title = dialog->windowTitle();
        answer(dialog);
        m_answering = nullptr;
    });
    m_timer->start(pollMs);
}

ModalAnswer::~ModalAnswer() = default;

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
}

void typeText(const QString &text)
{
    for (const QChar c : text) {
        // Looked up for each character, because typing one may move the focus.
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        // The char overload of keyClick() handles ASCII only; "é" (233) is sent as text with an
        // unknown key.
        if (c.unicode() < 128)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void typeFileNameAndAccept(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (name)
        name->setText(path);
    else
        dialog->selectFile(path);
    // accept() is a protected slot of QFileDialog, so it is invoked by name.
    QMetaObject::invokeMethod(dialog, "accept");
}
