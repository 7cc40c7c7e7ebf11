#include "platform/data/TClientDataSet.h"

#include "platform/data/FieldValue_p.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

QString nameOf(const QObject *object)
{
    return object->objectName().isEmpty() ? QStringLiteral("(unnamed)") : object->objectName();
}

} // namespace

TClientDataSet::TClientDataSet(QObject *parent)
    : TDataSet(parent)
{ }

void TClientDataSet::CreateDataSet()
{
    setRows({});
    setActive(true);
}

void TClientDataSet::EmptyDataSet()
{
    if (!Active())
        throw std::runtime_error(
            QStringLiteral("Cannot empty the closed dataset '%1'").arg(nameOf(this)).toStdString());
    setRows({});
}

void TClientDataSet::SetData(const DataPacket &packet)
{
    if (Fields().isEmpty()) {
        for (const DataPacket::Column &column : packet.columns)
            AddField(column.name, column.size);
    }
    const QList<TField *> fields = Fields();
    QList<int> columnOfField;
    for (const TField *field : fields)
        columnOfField.append(packet.columnIndex(field->FieldName()));

    QList<QVariantList> rows;
    rows.reserve(packet.rows.size());
    for (const QVariantList &packetRow : packet.rows) {
        QVariantList row;
        row.reserve(fields.size());
        for (int column : columnOfField)
            row.append(column >= 0 && column < packetRow.size()
                    ? toStringFieldValue(packetRow.at(column))
                    : QVariant());
        rows.append(std::move(row));
    }
    setRows(sortedRows(std::move(rows)));
    setActive(true);
}

void TClientDataSet::Append(const QVariantList &values)
{
    if (!Active())
        throw std::runtime_error(QStringLiteral("Cannot append to the closed dataset '%1'")
                                     .arg(nameOf(this))
                                     .toStdString());
    if (values.size() > Fields().size())
        throw std::runtime_error(QStringLiteral("Append to dataset '%1': %2 values for %3 fields")
                                     .arg(nameOf(this))
                                     .arg(values.size())
                                     .arg(Fields().size())
                                     .toStdString());
    QVariantList row;
    for (const QVariant &value : values)
        row.append(toStringFieldValue(value));
    while (row.size() < Fields().size())
        row.append(QVariant());

    int position = RecordCount();
    const QList<int> keys = indexFields();
    if (!keys.isEmpty()) {
        // After every row that sorts before or equal to it: the order stays stable.
        const QCollator collator = makeCollator();
        position = 0;
        while (
            position < RecordCount() && compareRows(collator, keys, rows().at(position), row) <= 0)
            ++position;
    }
    insertRow(position, std::move(row));
}

void TClientDataSet::SetIndexFieldNames(const QString &names)
{
    const QString previous = m_indexFieldNames;
    m_indexFieldNames = names;
    try {
        if (Active())
            sortRows();
    } catch (...) {
        m_indexFieldNames = previous;
        throw;
    }
}

void TClientDataSet::sortRows()
{
    const QList<int> keys = indexFields();
    if (keys.isEmpty())
        return;
    QList<int> order(RecordCount());
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = makeCollator();
    const QList<QVariantList> &all = rows();
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return compareRows(collator, keys, all.at(a), all.at(b)) < 0; });
    reorderRows(order);
}

QList<QVariantList> TClientDataSet::sortedRows(QList<QVariantList> rows) const
{
    const QList<int> keys = indexFields();
    if (keys.isEmpty())
        return rows;
    const QCollator collator = makeCollator();
    std::stable_sort(rows.begin(), rows.end(), [&](const QVariantList &a, const QVariantList &b) {
        return compareRows(collator, keys, a, b) < 0;
    });
    return rows;
}

QList<int> TClientDataSet::indexFields() const
{
    QList<int> keys;
    for (const QString &name : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            keys.append(FieldByName(name.trimmed())->Index());
    }
    return keys;
}

QCollator TClientDataSet::makeCollator()
{
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

int TClientDataSet::compareRows(
    const QCollator &collator, const QList<int> &keys, const QVariantList &a, const QVariantList &b)
{
    for (int key : keys) {
        const QVariant left = key < a.size() ? a.at(key) : QVariant();
        const QVariant right = key < b.size() ? b.at(key) : QVariant();
        if (left.isNull() || right.isNull()) {
            if (left.isNull() != right.isNull())
                return left.isNull() ? -1 : 1; // null sorts first
            continue;
        }
        const int order = collator.compare(left.toString(), right.toString());
        if (order != 0)
            return order;
    }
    return 0;
}
