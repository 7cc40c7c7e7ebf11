#pragma once

#include "request/SavedFilters.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Filtros salvos": the operator's saved sets, the last used first. Saves the
// screen's current filters under a name (their period as the dates or as a
// named period), renames, deletes and marks the set the screen opens with.
// Accepted with a set chosen to apply (chosenName()).
class SavedFiltersDialog : public QDialog
{
    Q_OBJECT
public:
    // `current` gives the screen's filters as a set (name and period unset).
    SavedFiltersDialog(SavedFilters store, std::function<FilterSet()> current, QWidget *parent);

    QString chosenName() const { return m_chosen; }

    QListWidget *lstFiltros = nullptr;
    QLineEdit *edtNome = nullptr;
    QComboBox *cbbPeriodo = nullptr;
    QCheckBox *chkAbertura = nullptr;
    QPushButton *btnAplicar = nullptr;
    QPushButton *btnSalvar = nullptr;
    QPushButton *btnRenomear = nullptr;
    QPushButton *btnExcluir = nullptr;

private:
    void reload(const QString &selectName);
    QString selectedName() const;
    void selectionChanged();
    void apply();
    void save();
    void renameSelected();
    void removeSelected();
    void markOpening(bool opening);
    // Runs `change`; a refusal of the store is shown and the list stays.
    bool attempt(const std::function<void()> &change);

    SavedFilters m_store;
    std::function<FilterSet()> m_current;
    QString m_chosen;
};
