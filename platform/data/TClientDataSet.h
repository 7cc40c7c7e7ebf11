#pragma once

#include "platform/data/DataPacket.h"
#include "platform/data/TDataSet.h"
#include "platform/data/krddata_export.h"

class QCollator;

// An in-memory dataset over fixed fields, filled from a data packet of the
// application server. Packet columns bind to fields by name (any letter case);
// a field without a column stays null, a column without a field is ignored.
// Every value is kept in its string form (booleans "True"/"False", dates ISO).
class KRDDATA_EXPORT TClientDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *parent = nullptr);

    void CreateDataSet(); // opens it empty
    void EmptyDataSet(); // removes every row, stays open; throws std::runtime_error when closed
    // Replaces the whole content and opens it, sorted by IndexFieldNames. A
    // dataset without fields first gets one per packet column.
    void SetData(const DataPacket &packet);
    // Adds one row (one value per field; missing trailing values are null) at
    // its place in the index order, or at the end, and makes it current.
    // Throws std::runtime_error when closed or given more values than fields.
    void Append(const QVariantList &row);
    bool CanModify() const override { return true; }

    // ";"-separated field names the rows are kept sorted by (stable, ascending,
    // nulls first, texts in Brazilian Portuguese collation with letter case
    // significant); empty keeps packet order. An unknown field name throws
    // std::runtime_error: setting it on an open dataset then keeps the previous
    // names; on a closed one the next SetData throws.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);

private:
    void sortRows();
    QList<QVariantList> sortedRows(QList<QVariantList> rows) const;
    QList<int> indexFields() const;
    static QCollator makeCollator();
    static int compareRows(const QCollator &collator, const QList<int> &keys, const QVariantList &a,
        const QVariantList &b);
    QString m_indexFieldNames;
};
