#pragma once

#include "platform/widgets/EditMask.h"
#include "platform/widgets/krdwidgets_export.h"

#include <QLineEdit>
#include <functional>

// A line edit with the screen's edit masks (see EditMask for the notation),
// e.g. "99.99.999;0;_" or ">aaaa;0; "; without a mask it is a plain edit.
//
// Text() follows the mask's rules: literals only when the mask saves them,
// unfilled positions before the last filled one as blanks, nothing after it;
// an untouched edit has the empty text. SetText() takes a text with or
// without the literals. A click into an empty edit with a mask puts the
// cursor at its first position.
//
// Events: OnChange runs at every change of the text, by typing or by code;
// writing the same text again is no change. When SetText() or SetEditMask()
// changes the text, OnChange is called directly, so an exception it throws
// reaches the caller; after typing it runs inside the handler guard.
// OnExit runs, inside the handler guard, when the user moves the keyboard focus
// to another control of the same form (the widget of an MDI child window, or
// a top-level window) that takes the focus: by Tab, Shift+Tab, a click or an
// accelerator. A click on a control that takes no focus, a popup, a change of
// the active window, closing the form and a focus moved by code run nothing.
class KRDWIDGETS_EXPORT TMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *parent = nullptr);

    QString EditMask() const { return m_mask.definition(); }
    // Changes the mask, keeping the typed characters that fit the new one.
    void SetEditMask(const QString &definition);

    QString Text() const;
    void SetText(const QString &text);

    std::function<void(QObject *sender)> OnChange;
    std::function<void(QObject *sender)> OnExit;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void replaceText(const std::function<void()> &change);
    void textChangedByUser();
    bool takeChange(); // whether Text() differs from the text OnChange last saw

    ::EditMask m_mask;
    bool m_changingFromCode = false;
    QString m_lastText;
};
