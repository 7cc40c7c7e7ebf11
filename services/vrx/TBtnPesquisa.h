#pragma once

#include "platform/data/TDataSet.h" // TDataSource.h needs the complete type
#include "platform/data/TDataSource.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/vrx_export.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>

// A lookup button: lists the rows of its data source for one to be picked.
// It shows the pointing-hand glyph and the hint "Pesquisar".
//
// A click (or Execute()) runs, in order:
//   1. OnBeforePesq(sender, allow), with allow true; the handler prepares the
//      data (opens or fills the dataset) and may set allow to false, which
//      ends the lookup silently.
//   2. The dataset behind DataSource is opened when it is closed. When it has
//      no row, EmptyError is shown through MensErro (without abort) and the
//      lookup ends.
//   3. A modal dialog titled Title lists the dataset's visible fields, with a
//      filter box that filters as you type on any visible column; Enter or a
//      double click picks the current row, Esc cancels.
//   4. On a pick the chosen row becomes the dataset's current row (RecNo) and
//      OnAfterPesq(sender) runs; then the Associate edit gets the focus.
// The button never writes into Associate: the OnAfterPesq handler takes the
// picked values over itself (the screen's handlers write the code and the
// name). Associate names the edit the lookup belongs to, where F9 (or F6,
// as on the pickers' options) runs the lookup as a click does while the
// button is enabled. The tooltip names the key after the hint, with the
// Description of what the lookup lists: "Pesquisar (F9): lista os pratos".
class VRX_EXPORT TBtnPesquisa : public TButtonFlat
{
    Q_OBJECT
public:
    explicit TBtnPesquisa(QWidget *parent = nullptr);

    QLineEdit *Associate() const { return m_associate; }
    void SetAssociate(QLineEdit *edit);
    QString Description() const { return m_description; }
    void SetDescription(const QString &text);
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *dataSource) { m_dataSource = dataSource; }
    QString EmptyError() const { return m_emptyError; }
    void SetEmptyError(const QString &text) { m_emptyError = text; }

    std::function<void(QObject *sender, bool &allow)> OnBeforePesq;
    std::function<void(QObject *sender)> OnAfterPesq;

    // Runs the lookup as a click does; returns true when a row was picked.
    // Exceptions of the handlers reach the caller (a click runs it inside the
    // handler guard). Throws std::logic_error without a data source or dataset.
    bool Execute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_associate;
    QString m_description;
    QPointer<TDataSource> m_dataSource;
    QString m_title;
    QString m_emptyError;
};
