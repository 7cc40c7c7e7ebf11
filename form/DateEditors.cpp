// The period's date editors and the weekday boxes beside them: a box is
// emptied while its date is typed and shows the weekday once the editor
// reports a complete date.

#include "form/TfrmPesqConsProd.h"
#include "services/vrx/TDateEditPlus.h"

#include <QLineEdit>
#include <QLocale>

namespace {

// Set on an editor each time it reports a date.
constexpr int dateReportedTag = 999;

} // namespace

// In the language of the host (the default locale), whatever the process locale.
void TfrmPesqConsProd::setWeekday(TDateEditPlus *editor, QLineEdit *weekdayBox)
{
    weekdayBox->setText(QLocale().toString(editor->Date(), QStringLiteral("ddd")));
}

void TfrmPesqConsProd::depDataInicChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    edtDataInic->clear();
}

void TfrmPesqConsProd::depDataFinaChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    edtDataFina->clear();
}

void TfrmPesqConsProd::depDataInicDateChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    setWeekday(depDataInic, edtDataInic);
    depDataInic->SetTag(dateReportedTag);
}

void TfrmPesqConsProd::depDataFinaDateChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    setWeekday(depDataFina, edtDataFina);
    depDataFina->SetTag(dateReportedTag);
}

void TfrmPesqConsProd::depDataInicExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    depDataInic->CheckValidDate();
}

void TfrmPesqConsProd::depDataFinaExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    depDataFina->CheckValidDate();
}
