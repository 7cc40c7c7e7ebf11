#pragma once

#include "krddata_export.h"

#include "DataPacket.h"
#include "TDataSet.h"

// An in-memory dataset over fixed fields, filled from a data packet of the
// application server. Packet columns bind to fields by name (any letter case);
// a field without a column stays null, a column without a field is ignored.
class KRDDATA_EXPORT TClientDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *parent = nullptr);

    void CreateDataSet(); // opens it empty
    void EmptyDataSet();  // removes every row, stays open
    void SetData(const DataPacket &packet); // replaces the whole content and opens it
    void Append(const QVariantList &row);    // one value per field

    // ";"-separated field names the rows are kept sorted by (stable, ascending);
    // empty keeps packet order.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);

private:
    void sortRows();
    QString m_indexFieldNames;
};
