#pragma once

#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// One editable table of the report designer with its row commands: Insert
// (Ctrl+Ins), Delete (Ctrl+Del), Up (Ctrl+Up) and Down (Ctrl+Down), each with
// its button. A cell is free text, a number, a choice from a list (edited
// with a combo box) or a check box. Part of ReportDesigner (exported for
// keyboard-driven tests of the designer).
class KRDREPORTS_EXPORT ReportDesignerTable : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Text, Number, Choice, Check };
    struct Column
    {
        QString header;
        Kind kind = Kind::Text;
        QStringList choices; // Choice columns: the texts offered
        QString initial; // value of the cell in an inserted row
        int width = 100;
    };

    ReportDesignerTable(const QList<Column> &columns, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // The buttons' texts, in the order Insert, Delete, Up, Down: for a page
    // with two tables, whose buttons must not share their Alt letters.
    void setButtonTexts(const QStringList &texts);
    const QList<QPushButton *> &buttons() const { return m_buttons; }
    int rowCount() const;
    void clear();
    int appendRow(); // with each column's initial value; returns the row

    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    int choice(int row, int column) const; // index into the column's choices; 0 when unknown
    void setChoice(int row, int column, int index);
    bool checked(int row, int column) const;
    void setChecked(int row, int column, bool checked);
    QTableWidgetItem *item(int row, int column) const;

    // Reads a number cell ("12.5" or "12,5"); false when it holds no number.
    bool number(int row, int column, double &value) const;
    void focusCell(int row, int column);

signals:
    void rowsChanged();

private:
    void insertRow();
    void removeRow();
    void moveRow(int delta);
    void fillRow(int row);

    QList<Column> m_columns;
    QTableWidget *m_table;
    QList<QPushButton *> m_buttons;
};
