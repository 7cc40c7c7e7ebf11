#include "form/SavedFiltersDialog.h"

#include "request/RequestPeriod.h"
#include "services/vrx/MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int nameRole = Qt::UserRole;

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setAutoDefault(false);
    return pushButton;
}

QString periodText(const FilterSet &set)
{
    if (!set.period.isEmpty())
        return RequestPeriod::caption(set.period);
    return QStringLiteral("%1 a %2").arg(set.request.dateFromText, set.request.dateToText);
}

} // namespace

SavedFiltersDialog::SavedFiltersDialog(
    SavedFilters store, std::function<FilterSet()> current, QWidget *parent)
    : QDialog(parent)
    , m_store(std::move(store))
    , m_current(std::move(current))
{
    setObjectName(QStringLiteral("SavedFiltersDialog"));
    setWindowTitle(QStringLiteral("Filtros salvos"));
    lstFiltros = new QListWidget(this);
    lstFiltros->setObjectName(QStringLiteral("lstFiltros"));
    edtNome = new QLineEdit(this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setMaxLength(SavedFilters::maxNameLength);
    cbbPeriodo = new QComboBox(this);
    cbbPeriodo->setObjectName(QStringLiteral("cbbPeriodo"));
    const FilterSet now = m_current();
    cbbPeriodo->addItem(QStringLiteral("As datas da tela (%1)").arg(periodText(now)));
    for (const QString &name : RequestPeriod::names())
        cbbPeriodo->addItem(RequestPeriod::caption(name), name);
    chkAbertura = new QCheckBox(QStringLiteral("Abrir a tela com estes &filtros"), this);
    chkAbertura->setObjectName(QStringLiteral("chkAbertura"));
    btnAplicar = button(QStringLiteral("&Aplicar"), this);
    btnSalvar = button(QStringLiteral("&Salvar os filtros da tela"), this);
    btnRenomear = button(QStringLiteral("&Renomear"), this);
    btnExcluir = button(QStringLiteral("&Excluir"), this);
    QPushButton *btnFechar = button(QStringLiteral("Fechar"), this);

    auto *saving = new QFormLayout;
    auto *nameLabel = new QLabel(QStringLiteral("&Nome"), this);
    nameLabel->setBuddy(edtNome);
    auto *periodLabel = new QLabel(QStringLiteral("&Período"), this);
    periodLabel->setBuddy(cbbPeriodo);
    saving->addRow(nameLabel, edtNome);
    saving->addRow(periodLabel, cbbPeriodo);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *each : { btnAplicar, btnRenomear, btnExcluir })
        buttons->addWidget(each);
    buttons->addStretch();
    buttons->addWidget(btnFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstFiltros);
    layout->addWidget(chkAbertura);
    layout->addLayout(saving);
    layout->addWidget(btnSalvar, 0, Qt::AlignRight);
    layout->addLayout(buttons);
    resize(460, 380);

    connect(
        lstFiltros, &QListWidget::currentItemChanged, this, &SavedFiltersDialog::selectionChanged);
    connect(lstFiltros, &QListWidget::itemActivated, this, &SavedFiltersDialog::apply);
    connect(edtNome, &QLineEdit::returnPressed, this, &SavedFiltersDialog::save);
    connect(btnAplicar, &QPushButton::clicked, this, &SavedFiltersDialog::apply);
    connect(btnSalvar, &QPushButton::clicked, this, &SavedFiltersDialog::save);
    connect(btnRenomear, &QPushButton::clicked, this, &SavedFiltersDialog::renameSelected);
    connect(btnExcluir, &QPushButton::clicked, this, &SavedFiltersDialog::removeSelected);
    connect(chkAbertura, &QCheckBox::toggled, this, &SavedFiltersDialog::markOpening);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    reload(QString());
    (lstFiltros->count() > 0 ? static_cast<QWidget *>(lstFiltros) : edtNome)->setFocus();
}

bool SavedFiltersDialog::attempt(const std::function<void()> &change)
{
    try {
        change();
        return true;
    } catch (const SavedFilters::Error &error) {
        MessageSink::tell(MessageSink::Kind::Error, error.text());
        return false;
    }
}

void SavedFiltersDialog::reload(const QString &selectName)
{
    QList<FilterSet> sets;
    if (!attempt([this, &sets] { sets = m_store.list(); }))
        return;
    const QSignalBlocker blocker(lstFiltros);
    lstFiltros->clear();
    for (const FilterSet &set : sets) {
        QString text = QStringLiteral("%1 — %2").arg(set.name, periodText(set));
        if (set.opening)
            text += QStringLiteral(" (ao abrir a tela)");
        auto *item = new QListWidgetItem(text, lstFiltros);
        item->setData(nameRole, set.name);
        if (set.name == selectName || (selectName.isEmpty() && lstFiltros->count() == 1))
            lstFiltros->setCurrentItem(item);
    }
    selectionChanged();
}

QString SavedFiltersDialog::selectedName() const
{
    const QListWidgetItem *item = lstFiltros->currentItem();
    return item ? item->data(nameRole).toString() : QString();
}

void SavedFiltersDialog::selectionChanged()
{
    const QString name = selectedName();
    for (QWidget *each : { static_cast<QWidget *>(btnAplicar), static_cast<QWidget *>(btnRenomear),
             static_cast<QWidget *>(btnExcluir), static_cast<QWidget *>(chkAbertura) })
        each->setEnabled(!name.isEmpty());
    const QSignalBlocker blocker(chkAbertura);
    chkAbertura->setChecked(lstFiltros->currentItem()
        && lstFiltros->currentItem()->text().endsWith(QStringLiteral("(ao abrir a tela)")));
    if (!name.isEmpty())
        edtNome->setText(name);
}

void SavedFiltersDialog::apply()
{
    m_chosen = selectedName();
    if (!m_chosen.isEmpty())
        accept();
}

void SavedFiltersDialog::save()
{
    FilterSet set = m_current();
    QString name;
    if (!attempt([this, &name] { name = SavedFilters::checkedName(edtNome->text()); }))
        return;
    set.name = name;
    set.period = cbbPeriodo->currentData().toString();
    bool replacing = false;
    attempt([this, &name, &replacing] { replacing = m_store.find(name).has_value(); });
    if (replacing
        && QMessageBox::question(this, windowTitle(),
               QStringLiteral("Substituir os filtros salvos \"%1\" pelos da tela?").arg(name))
            != QMessageBox::Yes)
        return;
    if (attempt([this, &set] { m_store.save(set); }))
        reload(name);
}

void SavedFiltersDialog::renameSelected()
{
    const QString name = selectedName();
    const QString newName = edtNome->text().trimmed();
    if (name.isEmpty())
        return;
    if (attempt([this, &name, &newName] { m_store.rename(name, newName); }))
        reload(newName);
}

void SavedFiltersDialog::removeSelected()
{
    const QString name = selectedName();
    if (name.isEmpty()
        || QMessageBox::question(
               this, windowTitle(), QStringLiteral("Excluir os filtros salvos \"%1\"?").arg(name))
            != QMessageBox::Yes)
        return;
    if (attempt([this, &name] { m_store.remove(name); })) {
        edtNome->clear();
        reload(QString());
    }
}

void SavedFiltersDialog::markOpening(bool opening)
{
    const QString name = selectedName();
    if (attempt([this, &name, opening] { m_store.setOpening(opening ? name : QString()); }))
        reload(name);
}
