#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers the next dialog of type T the way a person would: looks among the
// visible windows every 20 ms (also while a modal dialog runs its own loop)
// and runs `answer` once on the first visible T. Gives up after `timeoutMs`.
template <class T> void answerNextDialog(std::function<void(T *)> answer, int timeoutMs = 20000)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, clock, timeoutMs] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<T *>(window); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                answer(dialog);
                return;
            }
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Types `path` into a file dialog's name field and confirms, as a person does.
inline void typeFileNameAndAccept(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (name)
        name->setText(path);
    else
        dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
}
