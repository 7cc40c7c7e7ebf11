#pragma once

#include "platform/data/TField.h"
#include "platform/data/krddata_export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

// A set of rows with a cursor, over fixed fields. Rows live in memory
// (a query fetches all of its rows when it opens). Subclasses fill the rows.
class KRDDATA_EXPORT TDataSet : public QObject
{
    Q_OBJECT
public:
    // Roles of model(). Cells: Qt::DisplayRole gives TField::DisplayText(),
    // Qt::EditRole and ValueRole the stored value, RowRole the row's 0-based
    // index in the dataset (it survives a QSortFilterProxyModel on top),
    // FieldIndexRole the field's position among all fields. Horizontal headers:
    // Qt::DisplayRole gives DisplayLabel(), FieldNameRole, DisplayWidthRole
    // (in characters), EditMaskRole and FieldIndexRole the field's settings.
    enum ModelRole {
        RowRole = Qt::UserRole,
        ValueRole,
        FieldIndexRole,
        FieldNameRole,
        DisplayWidthRole,
        EditMaskRole,
    };

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // Fields, in dataset order. A field is created as a child of the dataset.
    // Throws std::runtime_error when a field of that name (any letter case) exists.
    TField *AddField(const QString &fieldName, int size);
    QList<TField *> Fields() const { return m_fields; }
    TField *FindField(const QString &fieldName) const; // case-insensitive; nullptr when absent
    TField *FieldByName(const QString &fieldName) const; // throws std::runtime_error when absent

    bool Active() const { return m_active; }
    virtual void Open();
    virtual void Close(); // drops the rows
    // Whether TField::SetAsString may write the rows (client datasets).
    virtual bool CanModify() const { return false; }

    // Cursor moves. Eof is true after First on an empty dataset, after Next
    // on the last row and after Last; Bof after First and after Prior on the
    // first row. A closed dataset is at Eof and Bof.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const; // 1-based; 0 when empty
    void SetRecNo(int recNo); // moves the cursor (1-based); ignored out of range

    // Moves to the first row whose fields (";"-separated names) equal the
    // values; case-sensitive exact match of the values' texts, a null value
    // matching only null. Returns false and stays put when none. Throws
    // std::runtime_error for an unknown field or a count of values that
    // differs from the count of names.
    bool Locate(const QString &fieldNames, const QVariantList &values);

    // The row values of the current row and of any row, by field position.
    // value() gives null out of range; setValue() throws std::runtime_error
    // out of range and does not reorder the rows.
    QVariant value(int row, int fieldIndex) const;
    void setValue(int row, int fieldIndex, const QVariant &value);
    int currentRow() const { return m_current; } // 0-based; -1 when empty

    // A table model over the visible fields, headers from DisplayLabel. Owned
    // by the dataset; it follows opening, closing and re-filling (model
    // resets), showing and hiding fields (resets) and value changes
    // (dataChanged). It is read-only. The current row is RecNo() - 1.
    QAbstractItemModel *model() const;

signals:
    void dataChanged(); // opened, closed, rows replaced or reordered
    void afterScroll(); // the current row moved

protected:
    // Replaces all rows; each row holds one value per field. Used by subclasses.
    // The cursor goes to the first row.
    void setRows(QList<QVariantList> rows);
    const QList<QVariantList> &rows() const { return m_rows; }
    // Inserts one row at position (0..RecordCount()) and makes it current.
    void insertRow(int position, QVariantList row);
    // Reorders the rows: order[i] is the old index of the row that goes to
    // position i. The current row stays the same record.
    void reorderRows(const QList<int> &order);
    void setActive(bool active);
    // Deletes every field (a query's fields made from its result columns).
    void clearFields();

private:
    friend class TField;
    void registerField(TField *field);
    void unregisterField(TField *field);
    void resetModel();
    void moveTo(int row);

    QList<TField *> m_fields;
    QList<QVariantList> m_rows;
    int m_current = -1;
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    class FieldModel;
    FieldModel *m_model = nullptr;
};
