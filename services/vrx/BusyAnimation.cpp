/*
 * Keeps a stack of activations in front of one shared overlay, which displays the top entry. The
 * first activation creates the overlay and the last removal destroys it, while a separate counter
 * holds it out of sight. This state is shared by the whole process and has no lock.
 */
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
    QString stage;
};

QList<Activation> activations;
// Becomes null when the covered widget dies and takes its child along; the activations stay, so
// later DeactiveShowAvi calls still pair up.
QPointer<BusyOverlay> overlay;
int hidden = 0; // BusyAnimationHidden alive

// A modal window in front of the main form (the report designer) is where
// the user looks: the box covers it instead.
QWidget *coveredArea(QWidget *mainForm)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != mainForm)
        return modal;
    if (!mainForm)
        mainForm = QApplication::activeWindow();
    if (auto *window = qobject_cast<QMainWindow *>(mainForm); window && window->centralWidget())
        return window->centralWidget();
    return mainForm;
}

void showLatest()
{
    const Activation &latest = activations.last();
    overlay->setContent(latest.kind, latest.caption, latest.stage);
}

} // namespace

void ActiveShowAvi(QWidget *mainForm, int kind, const QString &caption)
{
    activations.append({ kind, caption, QString() });
    if (!overlay) {
        // Only this call picks the widget to cover; nested calls change just the content.
        overlay = new BusyOverlay(coveredArea(mainForm));
        if (hidden == 0)
            overlay->showAfter(showAviDelayMsecs);
    }
    showLatest();
}

void DeactiveShowAvi()
{
    if (activations.isEmpty())
        return;
    activations.removeLast();
    if (!overlay)
        return;
    if (activations.isEmpty()) {
        overlay->dismiss();
        // deleteLater leaves the object alive for a while, so the name goes now and a search
        // cannot find the dying box.
        overlay->setObjectName(QString());
        overlay->deleteLater();
        overlay.clear();
    } else {
        showLatest();
    }
}

void SetShowAviStage(const QString &stage)
{
    if (activations.isEmpty())
        return;
    activations.last().stage = stage;
    if (overlay)
        showLatest();
}

BusyAnimationHidden::BusyAnimationHidden()
{
    if (hidden++ == 0 && overlay)
        overlay->dismiss();
}

BusyAnimationHidden::~BusyAnimationHidden()
{
    if (--hidden == 0 && overlay)
        overlay->showAfter(showAviDelayMsecs);
}
