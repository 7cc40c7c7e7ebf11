#include "services/vrx/FormWork.h"

#include "services/vrx/MensErro.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

constexpr int closeDialogsInterval = 50; // milliseconds

struct IdleAction
{
    // Empties itself when the context dies, which tells postIdleActions to drop the action.
    QPointer<QObject> context;
    std::function<void()> action;
};

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// The keys that ask a window to close: they reach their window, which defers
// the close until the work has ended. Ctrl+Q is the host's exit key on every
// platform.
bool isCloseKey(const QKeyEvent *key)
{
    const bool ctrlQ = key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier;
    return ctrlQ || key->matches(QKeySequence::Close) || key->matches(QKeySequence::Quit);
}

// Drops user input to the windows of the work (see FormWork) and turns Esc
// into a request to stop.
class InputGate : public QObject
{
public:
    QList<QPointer<QWidget>> blocked;
    QList<QPointer<QWidget>> takesInput;

    bool isBlocked(QWidget *widget) const
    {
        // The climb starts at the widget itself, so an exempt box frees its children even inside a
        // blocked window. A window opened after the work started is in neither list and is not
        // blocked.
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (takesInput.contains(w))
                return false;
        }
        return blocked.contains(widget->window());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Input also passes through the QWindow, which is no widget; it is let through there and
        // judged when it reaches the widget.
        if (!isInputEvent(event->type()) || !watched->isWidgetType())
            return false;
        if (!isBlocked(static_cast<QWidget *>(watched)))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Left alone, the key can go on to become a shortcut or a key press for its window.
            if (isCloseKey(static_cast<QKeyEvent *>(event)))
                return false;
            event->accept(); // taken by the gate: no shortcut fires
            return true;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isCloseKey(key))
                return false;
            // Holding Esc down counts as one request; its repeats would otherwise raise the serial
            // again and again.
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                FormWork::RequestCancel(FormWork::Cancel::User);
            return true;
        }
        default:
            return true;
        }
    }
};

struct WorkState
{
    // Number of FormWork objects alive.
    int depth = 0;
    FormWork::Cancel cancel = FormWork::Cancel::None;
    // Never reset, not even between works, so a value remembered earlier stays comparable.
    int serial = 0;
    QList<IdleAction> idle;
    // Exists just while depth is above 0.
    QPointer<InputGate> gate;
    QPointer<QTimer> dialogCloser;
};

WorkState state;
// Kept outside the state because a registration outlasts the works; the gate holds a copy.
QList<QPointer<QWidget>> takesInputWhileWorking;
int cleanupDepth = 0;

// The windows a work blocks: those open when it started.
QList<QPointer<QWidget>> visibleWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windows.append(window);
    }
    return windows;
}

void closeDialogsOfTheWork()
{
    if (!state.gate)
        return;
    // An open popup sits above the modal dialog, so it goes first.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    QWidget *modal = QApplication::activeModalWidget();
    // A modal window that was open before the work is not the work's to close. Others go one per
    // tick, so a dialog under another one is reached on a later tick.
    if (!modal || state.gate->blocked.contains(modal))
        return;
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

void startClosingDialogs()
{
    if (state.dialogCloser)
        return;
    // As a child of the gate, the timer dies with it when the outermost work ends.
    auto *timer = new QTimer(state.gate);
    timer->setInterval(closeDialogsInterval);
    QObject::connect(timer, &QTimer::timeout, timer, &closeDialogsOfTheWork);
    timer->start();
    state.dialogCloser = timer;
    closeDialogsOfTheWork();
}

void postIdleActions(QList<IdleAction> actions)
{
    for (IdleAction &entry : actions) {
        // Passing the context to the timer covers its death between this test and the run.
        if (entry.context)
            QTimer::singleShot(0, entry.context.data(), std::move(entry.action));
    }
}

} // namespace

// Each work adds the windows open at its start (a nested work started from a
// dialog of the outer one blocks that dialog too) and removes them again.
FormWork::FormWork(Scope scope)
    : m_scope(scope)
{
    if (m_scope == Scope::Own && state.depth > 0 && state.cancel != Cancel::Closing)
        m_outerCancel = std::exchange(state.cancel, Cancel::None);
    if (state.depth++ == 0) {
        state.cancel = Cancel::None;
        state.gate = new InputGate;
        state.gate->takesInput = takesInputWhileWorking;
        QCoreApplication::instance()->installEventFilter(state.gate); // also without widgets
    }
    state.gate->takesInput = takesInputWhileWorking;
    for (const QPointer<QWidget> &window : visibleWindows()) {
        if (!state.gate->blocked.contains(window)) {
            state.gate->blocked.append(window);
            m_blocked.append(window);
        }
    }
}

FormWork::~FormWork()
{
    if (state.gate) {
        for (const QPointer<QWidget> &window : std::as_const(m_blocked))
            state.gate->blocked.removeOne(window);
    }
    if (--state.depth > 0) {
        // Drops a user request made during this work and restores the outer one. A Closing that
        // arrived meanwhile is kept, so the outer work sees it.
        if (m_scope == Scope::Own && state.cancel != Cancel::Closing)
            state.cancel = m_outerCancel;
        return;
    }
    // Deleting the gate also removes it as event filter and ends the dialog timer.
    delete state.gate.data();
    state.cancel = Cancel::None;
    postIdleActions(std::exchange(state.idle, {}));
}

bool FormWork::Running()
{
    return state.depth > 0;
}

FormWork::Cancel FormWork::CancelRequested()
{
    return state.cancel;
}

int FormWork::CancelSerial()
{
    return state.serial;
}

void FormWork::RequestCancel(Cancel reason)
{
    if (!Running() || reason == Cancel::None)
        return;
    // Closing is final: later requests neither weaken it nor raise the serial. A repeated User
    // request does raise it.
    if (state.cancel == Cancel::Closing)
        return;
    state.cancel = reason;
    ++state.serial;
    if (reason == Cancel::Closing)
        startClosingDialogs();
}

void FormWork::CheckCancel()
{
    if (Cancelled())
        throw EAbort();
}

void FormWork::WhenIdle(QObject *context, std::function<void()> action)
{
    if (!Running()) {
        QTimer::singleShot(0, context, std::move(action));
        return;
    }
    state.idle.append({ context, std::move(action) });
}

void FormWork::TakesInputWhileWorking(QWidget *widget)
{
    takesInputWhileWorking.removeAll(nullptr);
    takesInputWhileWorking.append(widget);
    // The gate works on its own copy, so a widget registered during a work must be passed on here.
    if (state.gate)
        state.gate->takesInput = takesInputWhileWorking;
}

FormWork::Cleanup::Cleanup()
{
    // A counter rather than a flag, so the end of an inner Cleanup does not end the outer one.
    ++cleanupDepth;
}

FormWork::Cleanup::~Cleanup()
{
    --cleanupDepth;
}

bool FormWork::InCleanup()
{
    return cleanupDepth > 0;
}

std::function<bool()> FormWork::CallCancelCheck()
{
    // The serial is captured now, the Cleanup tested at each later check. A call started at serial
    // 4 gives up once a request makes it 5, while a call started after that captures 5 and runs,
    // even though the work is still marked as stopped.
    return [serial = CancelSerial()] { return !InCleanup() && CancelSerial() != serial; };
}
