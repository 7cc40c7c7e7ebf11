/*
 * Holds a guarded pointer to one dataset and signals when it is replaced or destroyed.
 */
#include "platform/data/TDataSource.h"

#include "platform/data/TDataSet.h"

TDataSource::TDataSource(QObject *parent)
    : QObject(parent)
{ }

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Without this, the death of the previous dataset would run its handler and clear the pointer
    // to the new one.
    if (m_dataSet)
        disconnect(m_dataSet, &QObject::destroyed, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        // A dataset that dies leaves the source detached: tell the views.
        connect(dataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            emit dataSetChanged();
        });
    }
    emit dataSetChanged();
}

QAbstractItemModel *TDataSource::model() const
{
    return m_dataSet ? m_dataSet->model() : nullptr;
}
