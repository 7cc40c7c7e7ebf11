#include "services/vrx/BusyAnimation.h"

#include "services/vrx/BusyOverlay_p.h"

#include <QApplication>
#include <QList>
#include <QMainWindow>
#include <QPointer>

namespace {

struct Activation
{
    int kind;
    QString caption;
};

QList<Activation> activations;
QPointer<BusyOverlay> overlay;

QWidget *coveredArea(QWidget *mainForm)
{
    if (!mainForm)
        mainForm = QApplication::activeWindow();
    if (auto *window = qobject_cast<QMainWindow *>(mainForm); window && window->centralWidget())
        return window->centralWidget();
    return mainForm;
}

} // namespace

void ActiveShowAvi(QWidget *mainForm, int kind, const QString &caption)
{
    activations.append({ kind, caption });
    if (!overlay)
        overlay = new BusyOverlay(coveredArea(mainForm));
    overlay->setContent(kind, caption);
    overlay->show();
    overlay->raise();
    // Painted at once: the action that follows may block before the event loop runs again.
    overlay->repaint();
}

void DeactiveShowAvi()
{
    if (activations.isEmpty())
        return;
    activations.removeLast();
    if (!overlay)
        return;
    if (activations.isEmpty()) {
        overlay->hide();
        overlay->deleteLater();
        overlay.clear();
    } else {
        overlay->setContent(activations.last().kind, activations.last().caption);
    }
}
