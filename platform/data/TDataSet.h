#pragma once

#include "krddata_export.h"

#include "TField.h"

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
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // Fields, in dataset order. A field is created as a child of the dataset.
    TField *AddField(const QString &fieldName, int size);
    QList<TField *> Fields() const { return m_fields; }
    TField *FindField(const QString &fieldName) const; // case-insensitive; nullptr when absent
    TField *FieldByName(const QString &fieldName) const; // throws std::runtime_error when absent

    bool Active() const { return m_active; }
    virtual void Open();
    virtual void Close();

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const;          // 1-based; 0 when empty
    void SetRecNo(int recNo);   // moves the cursor (1-based)

    // Moves to the first row whose fields (";"-separated names) equal the
    // values; case-sensitive exact match. Returns false and stays put when none.
    bool Locate(const QString &fieldNames, const QVariantList &values);

    // The row values of the current row and of any row, by field position.
    QVariant value(int row, int fieldIndex) const;
    void setValue(int row, int fieldIndex, const QVariant &value);
    int currentRow() const { return m_current; } // 0-based; -1 when empty

    // A table model over the visible fields, headers from DisplayLabel. Owned
    // by the dataset; it follows opening, closing and re-filling.
    QAbstractItemModel *model() const;

signals:
    void dataChanged(); // opened, closed, rows replaced or reordered
    void afterScroll(); // the current row moved

protected:
    // Replaces all rows; each row holds one value per field. Used by subclasses.
    void setRows(QList<QVariantList> rows);
    const QList<QVariantList> &rows() const { return m_rows; }
    void setActive(bool active);

private:
    QList<TField *> m_fields;
    QList<QVariantList> m_rows;
    int m_current = -1;
    bool m_active = false;
    class FieldModel;
    FieldModel *m_model = nullptr;
};
