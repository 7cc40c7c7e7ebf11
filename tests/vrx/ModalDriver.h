#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers the next modal dialog the way a person would: once it is shown and
// active, `answer` runs with it (typically pressing keys with pressKey() or
// typeText()). Gives up silently after `timeoutMs`; the test then sees that
// its answer never ran.
inline void whenModalShown(std::function<void(QWidget *dialog)> answer, int timeoutMs = 5000)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, timeoutMs] {
        QWidget *dialog = QApplication::activeModalWidget();
        const bool ready = dialog && dialog->isVisible() && QApplication::activeWindow() == dialog;
        if (!ready && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (ready)
            answer(dialog);
    });
    timer->start(10);
}

// A key press where the keyboard focus is, as a person's key stroke.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
}

// Types `text` where the keyboard focus is; accented letters arrive as the
// key events of a keyboard that has them.
inline void typeText(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (c.unicode() < 128)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
