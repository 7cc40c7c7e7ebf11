// The line under the filters that tells what the request covers ("3 filiais
// · 9 serviços · 1 240 produtos · 7 dias · cerca de 45 000 linhas"), counted
// as krd-report's --scope counts it (RequestScope), from the local database
// only: the reference rows are read at the first count of the form and
// kept for its life, the menus again only when the period changes. A change of any filter
// counts it again once the typing pauses.

#include "contract/SelectionString.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TField.h"
#include "platform/widgets/TMaskEdit.h"
#include "request/RequestScope.h"
#include "services/vrx/GroupedNumber.h"
#include "services/vrx/SessionFunctions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <cmath>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcScopeLine, "krd.form.scope")

namespace {

// The pause after a change before the scope is counted again.
constexpr int scopeDelayMs = 40;

QString counted(qint64 count, const QString &one, const QString &many)
{
    return count == 1 ? one : many.arg(GroupedNumber(count));
}

// 45 321 rows are "cerca de 45 000": two significant digits from 100 on.
qint64 rounded(qint64 rows)
{
    if (rows < 100)
        return rows;
    const qint64 unit = qint64(std::pow(10.0, std::floor(std::log10(double(rows))) - 1));
    return (rows + unit / 2) / unit * unit;
}

QStringList firstColumn(QSqlQuery &query)
{
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

} // namespace

QString TfrmPesqConsProd::scopeText(const RequestScope &scope)
{
    return QStringList {
        counted(scope.branches, QStringLiteral("1 filial"), QStringLiteral("%1 filiais")),
        counted(scope.services, QStringLiteral("1 serviço"), QStringLiteral("%1 serviços")),
        counted(scope.products, QStringLiteral("1 produto"), QStringLiteral("%1 produtos")),
        counted(scope.days, QStringLiteral("1 dia"), QStringLiteral("%1 dias")),
        counted(rounded(scope.estimatedRows), QStringLiteral("cerca de 1 linha"),
            QStringLiteral("cerca de %1 linhas")),
    }
        .join(QStringLiteral(" · "));
}

void TfrmPesqConsProd::buildScopeLine()
{
    lblEscopo = new QLabel(this);
    lblEscopo->setObjectName(QStringLiteral("lblEscopo"));
    lblEscopo->setGeometry(6, 309, 487, 13);
    lblEscopo->setToolTip(QStringLiteral("O que o pedido abrange: filiais, serviços, produtos, "
                                         "dias e as linhas estimadas do plano"));
    m_scopeTimer = new QTimer(this);
    m_scopeTimer->setSingleShot(true);
    m_scopeTimer->setInterval(scopeDelayMs);
    connect(m_scopeTimer, &QTimer::timeout, this, [this] { updateScopeLine(); });
    m_scopeSource = std::make_shared<RequestScopeSource>(Database());
}

void TfrmPesqConsProd::connectScopeLine()
{
    for (QLineEdit *edit : grbDadosRel->findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::textChanged, m_scopeTimer, qOverload<>(&QTimer::start));
    for (QAbstractButton *button : grbDadosRel->findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::toggled, m_scopeTimer, qOverload<>(&QTimer::start));
}

void TfrmPesqConsProd::scheduleScopeLine()
{
    if (m_scopeTimer)
        m_scopeTimer->start();
}

// The branches the scope counts, without asking the server: the session's,
// the list, the group's (as the form has them, or from the local tables), or
// all of the operator's.
QStringList TfrmPesqConsProd::scopeBranchKeys()
{
    if (ModuFili())
        return { FiliProc() };
    if (!rbtTodosFili->isChecked())
        return SelectionString::parse(stListaFili).keys();
    QSqlQuery query(Database());
    const QString group = medCdGrupo->Text().trimmed();
    if (group.isEmpty()) {
        query.prepare(QStringLiteral("SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = ?"));
        query.addBindValue(Operador());
    } else if (!cdsFiliGrup->IsEmpty()) {
        QStringList keys;
        for (int row = 0; row < cdsFiliGrup->RecordCount(); ++row)
            keys.append(cdsFiliGrup->value(row, cdsFiliGrupCDFILIAL->Index()).toString());
        return keys;
    } else {
        query.prepare(QStringLiteral("SELECT GI.CDFILIAL FROM GRUPFILIITEM GI"
                                     " JOIN FILIOPER FO ON FO.CDFILIAL = GI.CDFILIAL"
                                     " AND FO.CDOPERADOR = ? WHERE GI.CDGRUPFILI = ?"));
        query.addBindValue(Operador());
        query.addBindValue(group);
    }
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    return firstColumn(query);
}

void TfrmPesqConsProd::updateScopeLine()
{
    const ConsumptionRequest request = requestOfForm();
    if (!request.dateFrom.isValid() || !request.dateTo.isValid()
        || request.dateTo < request.dateFrom) {
        lblEscopo->clear();
        return;
    }
    try {
        const RequestScope scope
            = m_scopeSource->scopeOf(request, requestContext(), scopeBranchKeys());
        lblEscopo->setText(scopeText(scope));
        const bool large = scope.estimatedRows > scopeWarningRows;
        lblEscopo->setStyleSheet(
            large ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
        lblEscopo->setToolTip(large
                ? QStringLiteral("Pedido grande: mais de %1 linhas estimadas; o plano e o "
                                 "relatório podem demorar.")
                      .arg(GroupedNumber(scopeWarningRows))
                : QStringLiteral("O que o pedido abrange: filiais, serviços, produtos, dias e "
                                 "as linhas estimadas do plano"));
        emit scopeLineUpdated();
    } catch (const std::exception &e) {
        qCWarning(lcScopeLine).noquote()
            << "the scope is not known:" << QString::fromUtf8(e.what());
        lblEscopo->clear();
    }
}
