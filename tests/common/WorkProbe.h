#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `action` once, as soon as `ready` holds: checked every `intervalMs`,
// also inside the modal loops and the waiting remote calls of a running
// command, which is how a test presses keys "while the form works".
inline void whenReady(
    std::function<bool()> ready, std::function<void()> action, int intervalMs = 20)
{
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("workProbe"));
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Forgets the probes of whenReady() that did not run: a test's cleanup calls
// it, so that no action runs in a later test with what it referred to gone.
inline void dropWorkProbes()
{
    for (QTimer *probe : qApp->findChildren<QTimer *>(QStringLiteral("workProbe")))
        delete probe;
}

// The busy animation's layer while it is active (shown or still waiting to
// show itself); nullptr when none is.
inline QWidget *activeBusyAnimation()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("vrxBusyOverlay"))
            return widget;
    }
    return nullptr;
}

// The stage the busy animation shows; empty when none is active.
inline QString busyStage()
{
    const QWidget *box = activeBusyAnimation();
    return box ? box->property("stage").toString() : QString();
}

// True while the busy animation shows the plan's stage: the server computes
// the plan of a running output command.
inline bool planIsComputing()
{
    const QWidget *box = activeBusyAnimation();
    return box && box->isVisible()
        && busyStage() == QStringLiteral("Calculando o consumo planejado");
}

// Runs `action` once, as soon as the report of a running command is at
// `stage` ("Montando as páginas"), with the box shown when `shown`. A report
// lets events through only at its progress steps, the first one of a stage
// included, so the check runs at every pass of the event loop.
inline void whenReportStage(const QString &stage, bool shown, std::function<void()> action)
{
    whenReady(
        [stage, shown] {
            const QWidget *box = activeBusyAnimation();
            return box && busyStage() == stage && (!shown || box->isVisible());
        },
        std::move(action), 0);
}
