#include "services/vrx/TBtnPesquisa.h"

#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "services/vrx/Glyphs.h"
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/LookupDialog_p.h"
#include "services/vrx/MensErro.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <stdexcept>

TBtnPesquisa::TBtnPesquisa(QWidget *parent)
    : TButtonFlat(parent)
{
    SetGlyph(Glyphs::pointingHand());
    SetHint(QStringLiteral("Pesquisar"));
    SetDescription(QString());
    OnClick = [this](QObject *) { Execute(); };
}

void TBtnPesquisa::SetAssociate(QLineEdit *edit)
{
    if (m_associate)
        m_associate->removeEventFilter(this);
    m_associate = edit;
    if (edit)
        edit->installEventFilter(this);
}

void TBtnPesquisa::SetDescription(const QString &text)
{
    m_description = text;
    SetHintDetail(text.isEmpty() ? QStringLiteral(" (F9)") : QStringLiteral(" (F9): ") + text);
}

bool TBtnPesquisa::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the edit also reports events while it is destroyed,
    // when it is no longer a QLineEdit that the pointer could give.
    if (event->type() == QEvent::KeyPress && watched == m_associate) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_F9 || key == Qt::Key_F6) && isEnabled() && isVisible()) {
            vrx::guard([this] { Execute(); });
            return true;
        }
    }
    return TButtonFlat::eventFilter(watched, event);
}

bool TBtnPesquisa::Execute()
{
    bool allow = true;
    if (OnBeforePesq)
        OnBeforePesq(this, allow);
    if (!allow)
        return false;

    // Read only after OnBeforePesq, so that handler may still set the data source. The QPointer is
    // null once the data source is destroyed.
    TDataSet *dataSet = m_dataSource ? m_dataSource->DataSet() : nullptr;
    if (!dataSet)
        throw std::logic_error(
            "lookup button " + objectName().toStdString() + ": no data source with a dataset");
    if (!dataSet->Active())
        dataSet->Open();
    if (dataSet->IsEmpty()) {
        MensErro(
            m_emptyError.isEmpty() ? QStringLiteral("Não há registros.") : m_emptyError, false);
        return false;
    }

    LookupDialog dialog(dataSet, m_title, window());
    const int result = dialog.exec();
    // Without a window manager (offscreen, bare X servers) nothing gives the
    // activation back to the form when the dialog closes.
    window()->activateWindow();
    if (result != QDialog::Accepted || dialog.pickedRow() < 0)
        return false;
    // pickedRow() counts from 0 and RecNo from 1: picked row 0 becomes record 1.
    dataSet->SetRecNo(dialog.pickedRow() + 1);
    if (OnAfterPesq)
        OnAfterPesq(this);
    // A disabled edit is skipped, as it cannot take the focus.
    if (m_associate && m_associate->isEnabled())
        m_associate->setFocus();
    return true;
}
