#include "platform/widgets/TMaskEdit.h"

#include "platform/widgets/WidgetGuard.h"

#include <QFocusEvent>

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
    const QString before = Text();
    m_changingFromCode = true;
    try {
        change();
    } catch (...) {
        m_changingFromCode = false;
        throw;
    }
    m_changingFromCode = false;
    if (Text() != before && OnChange)
        OnChange(this);
}

void TMaskEdit::textChangedByUser()
{
    if (m_changingFromCode)
        return;
    krdwidgets::guard([this] {
        if (OnChange)
            OnChange(this);
    });
}

void TMaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason
        || reason == Qt::MenuBarFocusReason || !isVisible())
        return;
    krdwidgets::guard([this] {
        if (OnExit)
            OnExit(this);
    });
}
