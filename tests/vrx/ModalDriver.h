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

inline void typeText(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClicks(target ? target : QApplication::activeWindow(), text);
}
