#include "platform/widgets/TMaskEdit.h"

#include "platform/widgets/WidgetGuard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>

TMaskEdit::TMaskEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TMaskEdit::textChangedByUser);
}

void TMaskEdit::SetEditMask(const QString &definition)
{
    const QString input = m_mask.inputFromDisplay(displayText());
    replaceText([&] {
        m_mask = ::EditMask(definition);
        setInputMask(m_mask.qtInputMask());
        setText(m_mask.displayFromText(input, false));
    });
}

QString TMaskEdit::Text() const
{
    return m_mask.textFromDisplay(m_mask.isEmpty() ? text() : displayText());
}

void TMaskEdit::SetText(const QString &text)
{
    const QString display = m_mask.displayFromText(text, m_mask.saveLiterals());
    if (display == displayText())
        return;
    replaceText([&] { setText(display); });
}

// Runs a change made by code; OnChange follows directly when the text changed.
void TMaskEdit::replaceText(const std::function<void()> &change)
{
    m_changingFromCode = true;
    try {
        change();
    } catch (...) {
        m_changingFromCode = false;
        throw;
    }
    m_changingFromCode = false;
    if (takeChange() && OnChange)
        OnChange(this);
}

// With an input mask, Qt reports a change for every key typed, also for a
// character typed over the same character.
void TMaskEdit::textChangedByUser()
{
    if (m_changingFromCode || !takeChange())
        return;
    krdwidgets::guard([this] {
        if (OnChange)
            OnChange(this);
    });
}

bool TMaskEdit::takeChange()
{
    const QString now = Text();
    if (now == m_lastText)
        return false;
    m_lastText = now;
    return true;
}

// A click into an empty edit with a mask starts the code at its first
// position, not between the blanks where the mouse fell.
void TMaskEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !m_mask.isEmpty() && Text().isEmpty()) {
        deselect();
        setCursorPosition(0);
    }
}

namespace {

// The ways a user moves the keyboard focus on: Tab, Shift+Tab, a click, an
// accelerator. Focus moved by code, by a popup or a window (de)activation is
// none of them.
bool isUserFocusMove(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
}

// The form a control lies on: the widget inside its MDI child window, or
// its top-level window.
QWidget *formOf(QWidget *control)
{
    QWidget *form = control;
    while (!form->isWindow() && form->parentWidget()
        && !qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        form = form->parentWidget();
    return form;
}

} // namespace

// Qt hands the focus over before the focus-out event arrives, so the control
// that receives it is already known here.
void TMaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    QWidget *next = QApplication::focusWidget();
    if (!isUserFocusMove(event->reason()) || !next || next == this || !isVisible())
        return;
    QWidget *form = formOf(this);
    if (next == form || formOf(next) != form)
        return;
    krdwidgets::guard([this] {
        if (OnExit)
            OnExit(this);
    });
}
