#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `action` once, as soon as `ready` holds: checked every 20 ms, also
// inside the modal loops and the waiting remote calls of a running command,
// which is how a test presses keys "while the form works".
inline void whenReady(std::function<bool()> ready, std::function<void()> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// True while the busy animation shows the plan's stage: the server computes
// the plan of a running output command.
inline bool planIsComputing()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("vrxBusyOverlay") && widget->isVisible()
            && widget->property("stage").toString()
                == QStringLiteral("Calculando o consumo planejado"))
            return true;
    }
    return false;
}
