/*
 * Joins a masked edit and a popup calendar into one date editor whose only stored date is the
 * edit's text. Typing, SetDate(), SetText() and calendar picks all change that text, and the
 * edit's OnChange leads to textChanged(), which refreshes the look and raises the events. The
 * calendar is created at its first opening and reused; a pick returns through SetDate(). The time
 * of day is kept apart, in m_time, because the text has no place for it.
 */
#include "services/vrx/TDateEditPlus.h"

#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/Glyphs.h"
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/MensErro.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QToolButton>

namespace {

// Must agree with the edit mask below: Date() parses with this format what SetDate() wrote with
// it.
const QString dateFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

TDateEditPlus::TDateEditPlus(QWidget *parent)
    : QWidget(parent)
    , m_edit(new TMaskEdit(this))
    , m_button(new QToolButton(this))
    , m_weekdayNames({ QStringLiteral("Domingo"), QStringLiteral("Segunda"),
          QStringLiteral("Terça"), QStringLiteral("Quarta"), QStringLiteral("Quinta"),
          QStringLiteral("Sexta"), QStringLiteral("Sábado") })
{
    m_edit->setObjectName(QStringLiteral("edtData"));
    m_edit->SetEditMask(QStringLiteral("99/99/9999;1;_"));
    // Lets eventFilter() see F4 and Alt+Down before the edit handles them.
    m_edit->installEventFilter(this);
    m_button->setObjectName(QStringLiteral("btnCalendario"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setIcon(QIcon(Glyphs::calendar()));
    m_button->setIconSize(QSize(16, 16));
    m_button->setFixedWidth(18);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the editor goes to the inner edit, so callers can treat the two as one
    // control.
    setFocusProxy(m_edit);

    m_edit->OnChange = [this](QObject *) { textChanged(); };
    // Passes the event on with the editor, not the inner edit, as sender.
    m_edit->OnExit = [this](QObject *) {
        if (OnExit)
            OnExit(this);
    };
    connect(
        m_button, &QToolButton::clicked, this, [this] { vrx::guard([this] { openCalendar(); }); });
    updateLook();
}

QDate TDateEditPlus::Date() const
{
    // Parsing is strict, so a partly filled text or an impossible day such as 31/02/2024 gives a
    // null date.
    return QDate::fromString(Text(), dateFormat);
}

void TDateEditPlus::SetDate(const QDate &date)
{
    m_edit->SetText(date.isValid() ? date.toString(dateFormat) : QString());
}

QString TDateEditPlus::Text() const
{
    return m_edit->Text();
}

void TDateEditPlus::SetText(const QString &text)
{
    m_edit->SetText(text);
}

void TDateEditPlus::CheckValidDate()
{
    if (Text().trimmed().isEmpty() || Date().isValid())
        return;
    // The focus must move first, because MensErro with true abandons the action and nothing after
    // it runs.
    if (isEnabled())
        m_edit->setFocus();
    MensErro(QStringLiteral("Data inválida."), true);
}

QDateTime TDateEditPlus::DateTime() const
{
    const QDate date = Date();
    if (!date.isValid())
        return {};
    // Midnight stands in when SaveTime is off or no valid time was ever given.
    return QDateTime(date, m_saveTime && m_time.isValid() ? m_time : QTime(0, 0));
}

void TDateEditPlus::SetDateTime(const QDateTime &dateTime)
{
    // Stored before SetDate(), whose change events may run handlers that read DateTime().
    m_time = dateTime.time();
    SetDate(dateTime.date());
}

void TDateEditPlus::SetNomeSemana(const QStringList &names)
{
    m_weekdayNames = names;
    updateLook();
}

void TDateEditPlus::SetValidDateColor(const QColor &colour)
{
    m_validDateColor = colour;
    updateLook();
}

void TDateEditPlus::SetColor(const QColor &colour)
{
    m_color = colour;
    updateLook();
}

QLineEdit *TDateEditPlus::lineEdit() const
{
    return m_edit;
}

void TDateEditPlus::textChanged()
{
    // The look is refreshed before any handler runs, so an exception from a handler cannot leave
    // the old colour or tooltip behind.
    updateLook();
    const QDate date = Date();
    if (OnChange)
        OnChange(this);
    if (!date.isValid()) {
        m_lastReported = QDate();
        return;
    }
    if (date == m_lastReported)
        return;
    // Recorded before the handler runs, so a handler that writes the same date again does not
    // trigger a second OnDateChange.
    m_lastReported = date;
    if (OnDateChange)
        OnDateChange(this);
}

void TDateEditPlus::updateLook()
{
    const QDate date = Date();
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, m_color);
    // A text that is no valid date falls back to the editor's own text colour, not the inner
    // edit's, which may still hold ValidDateColor from before.
    palette.setColor(
        QPalette::Text, date.isValid() ? m_validDateColor : this->palette().color(QPalette::Text));
    m_edit->setPalette(palette);
    // Qt numbers the days from Monday = 1 to Sunday = 7, while the names start with Sunday: 7 % 7
    // = 0 gives "Domingo" and 1 gives "Segunda". value() returns an empty text if the list is too
    // short.
    m_edit->setToolTip(date.isValid() ? m_weekdayNames.value(date.dayOfWeek() % 7) : QString());
}

void TDateEditPlus::changeEvent(QEvent *event)
{
    // The fallback text colour is copied from this widget's palette, so it has to be copied again
    // when that palette changes.
    if (event->type() == QEvent::PaletteChange)
        updateLook();
    QWidget::changeEvent(event);
}

bool TDateEditPlus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool f4 = key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier;
        const bool altDown = key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier;
        if (f4 || altDown) {
            vrx::guard([this] { openCalendar(); });
            // Consumes the key, so the edit does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCalendarWidget *TDateEditPlus::calendar() const
{
    // The calendar object outlives its popup, so visibility decides whether it counts as open.
    return m_calendar && m_calendar->isVisible() ? m_calendar : nullptr;
}

QCalendarWidget *TDateEditPlus::createCalendar()
{
    // As a child of the editor it is destroyed with it, although the popup flag makes it a window
    // of its own.
    auto *calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("calCalendario"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Enter on a day emits activated and a single mouse click emits clicked, so both are needed to
    // pick by keyboard and by mouse.
    connect(calendar, &QCalendarWidget::activated, this, &TDateEditPlus::calendarPicked);
    connect(calendar, &QCalendarWidget::clicked, this, &TDateEditPlus::calendarPicked);
    return calendar;
}

void TDateEditPlus::openCalendar()
{
    if (!isEnabled())
        return;
    if (!m_calendar)
        m_calendar = createCalendar();
    const QDate date = Date();
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    // Must come before the placement below, which relies on the calendar's final width and height.
    m_calendar->adjustSize();

    QPoint position = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // Opens above the editor when there is too little room below. With the screen ending at
        // 1079, an editor from 976 to 1000 and a calendar 200 high, 1000 + 200 is too low, so the
        // top moves to 976 - 200 = 776.
        if (position.y() + m_calendar->height() > available.bottom())
            position.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        // Shifts the calendar sideways as needed to keep it between the screen's left and right
        // edges.
        position.setX(
            qBound(available.left(), position.x(), available.right() - m_calendar->width()));
    }
    m_calendar->move(position);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEditPlus::calendarPicked(const QDate &date)
{
    // Hidden before the date is set, so the popup is gone when the change handlers run and perhaps
    // open a window of their own.
    if (m_calendar)
        m_calendar->hide();
    vrx::guard([&] { SetDate(date); });
}
