/*
 * Holds a field's settings but no value: reads and writes go to the parent dataset, at its current
 * row and this field's position. Moving the cursor therefore changes what Value() and the
 * conversions built on it return.
 */
#include "platform/data/TField.h"

#include "platform/data/TDataSet.h"

#include <stdexcept>

TField::TField(TDataSet *dataSet, const QString &fieldName, int size)
    : QObject(dataSet)
    , m_fieldName(fieldName)
    , m_size(size)
{
    setObjectName(fieldName);
    if (dataSet)
        dataSet->registerField(this);
}

TField::~TField()
{
    // The QObject base is still intact here, so parent() still gives the dataset to leave.
    if (TDataSet *dataSet = DataSet())
        dataSet->unregisterField(this);
}

TDataSet *TField::DataSet() const
{
    return static_cast<TDataSet *>(parent());
}

int TField::Index() const
{
    const TDataSet *dataSet = DataSet();
    // Searched on each call, so the index follows changes to the field list. The cast is needed
    // because the list holds non-const pointers.
    return dataSet ? int(dataSet->Fields().indexOf(const_cast<TField *>(this))) : -1;
}

QString TField::DisplayLabel() const
{
    return m_hasLabel ? m_displayLabel : m_fieldName;
}

void TField::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibilityChanged();
}

QVariant TField::Value() const
{
    const TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return QVariant();
    return dataSet->value(dataSet->currentRow(), Index());
}

QString TField::AsString() const
{
    const QVariant value = Value();
    return value.isNull() ? QString() : value.toString();
}

int TField::AsInteger() const
{
    const QVariant value = Value();
    if (value.isNull())
        return 0;
    // Text is trimmed before conversion: "42  " gives 42, while text that is not a number gives 0.
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toInt();
    return value.toInt();
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::DisplayText() const
{
    return displayText(Value());
}

QString TField::displayText(const QVariant &value) const
{
    const QString text = value.isNull() ? QString() : value.toString();
    // With size 4, "AB" gains two blanks, "ABCDE" becomes "ABCD" and null becomes four blanks. A
    // size of 0 leaves the text as it is.
    if (m_fixedChar && m_size > 0)
        return text.leftJustified(m_size, QLatin1Char(' '), true);
    return text;
}

void TField::SetAsString(const QString &text)
{
    TDataSet *dataSet = DataSet();
    const QString dataSetName = dataSet ? dataSet->objectName() : QString();
    if (!dataSet || !dataSet->CanModify())
        throw std::runtime_error(
            QStringLiteral("Cannot modify a read-only dataset '%1' (field '%2')")
                .arg(dataSetName, m_fieldName)
                .toStdString());
    if (m_readOnly)
        throw std::runtime_error(
            QStringLiteral("Field '%1' cannot be modified").arg(m_fieldName).toStdString());
    if (!dataSet->Active() || dataSet->currentRow() < 0)
        throw std::runtime_error(
            QStringLiteral("Dataset '%1' has no current row to write field '%2'")
                .arg(dataSetName, m_fieldName)
                .toStdString());
    // Stores a string whatever type the cell held before; setValue then notifies the views.
    dataSet->setValue(dataSet->currentRow(), Index(), text);
}
