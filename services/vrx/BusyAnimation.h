#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

class QWidget;

// The busy animation shown while a long action runs (a remote call waiting
// on a local event loop keeps it moving: its timer runs there).
//
// ActiveShowAvi covers the main form's central area with a translucent layer
// that takes the mouse clicks (no focus is taken), with a small panel holding
// an animation of `kind` and the caption: 0 connecting, 1 processing,
// 6 loading; any other kind shows the processing animation. A modal window
// in front (the report designer) is covered instead of the main form; with a
// null main form the active window is covered, and without one a small frameless window
// is shown on top.
//
// Calls nest: each ActiveShowAvi needs one DeactiveShowAvi, and the latest
// caption and kind still active are shown. The last DeactiveShowAvi removes
// the animation; a DeactiveShowAvi without an active one does nothing. When
// the main form dies first, the animation dies with it.
//
// It is a progress box: under the caption it shows the stage of the work
// (SetShowAviStage) and the seconds since the first ActiveShowAvi, and while
// a FormWork runs, a "Cancelar" button that asks it to stop (Esc does the
// same; the box then says "Cancelando..."). It appears showAviDelayMsecs after
// the first ActiveShowAvi, so that a short call shows nothing; it exists (and
// can be found by its object name "vrxBusyOverlay") from the first call on.
constexpr int showAviDelayMsecs = 300;
VRX_EXPORT void ActiveShowAvi(QWidget *mainForm, int kind, const QString &caption);
VRX_EXPORT void DeactiveShowAvi();
// The stage of the innermost active animation ("Calculando o consumo
// planejado"); it ends with that animation. Nothing without an active one.
VRX_EXPORT void SetShowAviStage(const QString &stage);

// While one lives, the busy animation is out of sight and shows itself to
// nobody: a message box shown meanwhile never appears over the box (nor
// beside one that still reads "Cancelando..."). When the last one ends, an
// animation still active shows itself again after showAviDelayMsecs.
class VRX_EXPORT BusyAnimationHidden
{
public:
    BusyAnimationHidden();
    ~BusyAnimationHidden();
    BusyAnimationHidden(const BusyAnimationHidden &) = delete;
    BusyAnimationHidden &operator=(const BusyAnimationHidden &) = delete;
};
