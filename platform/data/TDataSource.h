#pragma once

#include "platform/data/TDataSet.h"
#include "platform/data/krddata_export.h"

#include <QObject>
#include <QPointer>

class QAbstractItemModel;

// Points at one dataset at a time; views and lookups read the dataset through
// it. Re-pointing emits dataSetChanged, and so does the death of the dataset
// (the source is then detached). It does not own the dataset.
class KRDDATA_EXPORT TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet); // nullptr detaches
    QAbstractItemModel *model() const; // the dataset's model; nullptr when detached

signals:
    void dataSetChanged();

private:
    QPointer<TDataSet> m_dataSet;
};
