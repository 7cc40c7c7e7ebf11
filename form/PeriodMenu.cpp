// The period menu at the "Data" box: the named periods of a request
// ("Hoje" ... "Próximos 7 dias"), from the session branch's processing date,
// as krd-report's --period. F7 on either date opens it, as the button does.

#include "form/TfrmPesqConsProd.h"
#include "request/RequestPeriod.h"
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

// F7 pressed in a date editor opens the period menu.
class PeriodKeyFilter : public QObject
{
public:
    PeriodKeyFilter(QWidget *control, std::function<void()> open)
        : QObject(control)
        , m_open(std::move(open))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *press = static_cast<QKeyEvent *>(event);
        if (press->key() != Qt::Key_F7 || press->modifiers() != Qt::NoModifier)
            return false;
        vrx::guard([this] { m_open(); });
        return true;
    }

private:
    std::function<void()> m_open;
};

} // namespace

void TfrmPesqConsProd::connectPeriodMenu()
{
    mnuPeriodo = new QMenu(this);
    mnuPeriodo->setObjectName(QStringLiteral("mnuPeriodo"));
    for (const QString &name : RequestPeriod::names()) {
        QAction *action = mnuPeriodo->addAction(RequestPeriod::caption(name));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this,
            [this, name] { vrx::guard([&] { applyNamedPeriod(name); }); });
    }
    sbtPeriodo->OnClick = [this](QObject *) { openPeriodMenu(); };
    for (TDateEditPlus *editor : { depDataInic, depDataFina }) {
        QWidget *typed = editor->focusProxy() ? editor->focusProxy() : editor;
        new PeriodKeyFilter(typed, [this] { openPeriodMenu(); });
    }
}

void TfrmPesqConsProd::openPeriodMenu()
{
    if (!sbtPeriodo->isEnabled())
        return;
    mnuPeriodo->popup(sbtPeriodo->mapToGlobal(QPoint(0, sbtPeriodo->height())));
}

void TfrmPesqConsProd::applyNamedPeriod(const QString &name)
{
    const std::optional<RequestPeriod::Days> days = RequestPeriod::of(name, DataProc(FiliProc()));
    if (!days)
        return;
    depDataInic->SetDate(days->first);
    depDataFina->SetDate(days->last);
    depDataInic->setFocus(Qt::OtherFocusReason);
}
