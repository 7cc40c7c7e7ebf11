#pragma once

#include "platform/reports/ReportStageProbe.h"

#include <QApplication>
#include <QTest>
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

// Forgets the probes of whenReady() and whenReportStage() that did not run: a test's cleanup calls
// it, so that no action runs in a later test with what it referred to gone.
inline void dropWorkProbes()
{
    ReportStageProbe::remove();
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

// Runs `action` once, when the report of a running command enters `stage`
// ("Montando as páginas") and the busy box shows it, with the box on screen
// when `shown` (its delay is waited for there, with the report held at that
// stage): the engine's stage probe holds the report while the action runs, so
// no stage is missed however fast the machine lays out.
inline void whenReportStage(const QString &stage, bool shown, std::function<void()> action)
{
    ReportStageProbe::install([stage, shown, action](ReportProgress::Stage reached) {
        if (ReportProgress::stageText(reached) != stage || busyStage() != stage)
            return false;
        if (shown) {
            // Generous: the box's own delay is a fraction of a second.
            const bool boxShown = QTest::qWaitFor(
                [] {
                    const QWidget *box = activeBusyAnimation();
                    return box && box->isVisible();
                },
                60000);
            if (!boxShown)
                qWarning("the busy box did not show itself at \"%s\"", qPrintable(stage));
        }
        action();
        return true;
    });
}
