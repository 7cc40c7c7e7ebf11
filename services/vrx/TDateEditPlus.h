#pragma once

#include "services/vrx/vrx_export.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <functional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;
class TMaskEdit;

// A date editor: an edit in the form "dd/mm/yyyy" (mask "99/99/9999") and a
// drop-down button with the calendar glyph that opens a calendar; F4 and
// Alt+Down open it from the keyboard, where arrows move, Enter picks and Esc
// closes. The editor shows a valid date in ValidDateColor and names its
// weekday (NomeSemana) in its tooltip.
//
// Events, for one edit always in this order:
//   1. OnChange, at every change of the edit text (typing, a calendar pick,
//      SetDate or SetText);
//   2. OnDateChange, right after it, when the text now holds a complete valid
//      date that differs from the last one reported. A text that is no date
//      forgets the last one, so retyping a date reports it again.
// Changes made by code (SetDate, SetText) call them directly, so their
// exceptions reach the caller; typing and picking run them inside the handler
// guard. OnExit runs as its edit's (TMaskEdit): when the user moves the focus to
// another control of the same form.
class VRX_EXPORT TDateEditPlus : public QWidget
{
    Q_OBJECT
public:
    explicit TDateEditPlus(QWidget *parent = nullptr);

    // The date of the text; a null QDate when the text is no complete valid date.
    QDate Date() const;
    // Writes the date as "dd/mm/yyyy"; a null date empties the editor.
    void SetDate(const QDate &date);
    // The edit text as displayed: "dd/mm/yyyy", unfilled positions before the
    // last typed one as blanks, "" when nothing is typed.
    QString Text() const;
    void SetText(const QString &text);

    // A non-empty text that is no valid date: the editor takes the focus and
    // MensErro("Data inválida.", True) abandons the action. An empty text passes.
    void CheckValidDate();

    // Whether DateTime() keeps the time of day given with SetDateTime().
    bool SaveTime() const { return m_saveTime; }
    void SetSaveTime(bool save) { m_saveTime = save; }
    // Date() with the time of day kept by SetDateTime() when SaveTime, else midnight.
    QDateTime DateTime() const;
    void SetDateTime(const QDateTime &dateTime);

    // The seven weekday names from Sunday on.
    QStringList NomeSemana() const { return m_weekdayNames; }
    void SetNomeSemana(const QStringList &names);
    QColor ValidDateColor() const { return m_validDateColor; }
    void SetValidDateColor(const QColor &colour);
    // The background colour of the edit (clInfoBk's light yellow by default).
    QColor Color() const { return m_color; }
    void SetColor(const QColor &colour);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    QLineEdit *lineEdit() const;
    QToolButton *dropDownButton() const { return m_button; }
    // Opens the calendar on the editor's date (today when there is none).
    void openCalendar();
    // The calendar while it is open; nullptr otherwise.
    QCalendarWidget *calendar() const;

    std::function<void(QObject *sender)> OnChange;
    std::function<void(QObject *sender)> OnDateChange;
    std::function<void(QObject *sender)> OnExit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void textChanged();
    void updateLook();
    void calendarPicked(const QDate &date);
    QCalendarWidget *createCalendar();

    TMaskEdit *m_edit;
    QToolButton *m_button;
    QCalendarWidget *m_calendar = nullptr;
    QDate m_lastReported;
    QTime m_time;
    bool m_saveTime = false;
    QStringList m_weekdayNames;
    QColor m_validDateColor = Qt::blue;
    QColor m_color = QColor(255, 255, 225);
    int m_tag = 0;
};
