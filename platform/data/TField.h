#pragma once

#include "platform/data/krddata_export.h"

#include <QObject>
#include <QString>
#include <QVariant>

class TDataSet;

// A persistent field of a dataset, with the display settings the screen fixes.
// The screen-facing API keeps the screen's names: a property P is read with P()
// and written with SetP(). Owned by its dataset (QObject child).
// Values are those of the dataset's current row.
class KRDDATA_EXPORT TField : public QObject
{
    Q_OBJECT
public:
    enum ProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };

    // Registers itself at the end of the dataset's fields (prefer TDataSet::AddField).
    TField(TDataSet *dataSet, const QString &fieldName, int size);
    ~TField() override;

    TDataSet *DataSet() const;
    QString FieldName() const { return m_fieldName; }
    int Size() const { return m_size; }
    int Index() const; // position among the dataset's fields

    QString DisplayLabel() const; // the field name when no label was set
    void SetDisplayLabel(const QString &label)
    {
        m_displayLabel = label;
        m_hasLabel = true;
    }
    int DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : m_size; }
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask) { m_editMask = mask; }
    bool FixedChar() const { return m_fixedChar; }
    void SetFixedChar(bool fixed) { m_fixedChar = fixed; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QString Origin() const { return m_origin; }
    void SetOrigin(const QString &origin) { m_origin = origin; }
    int ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(int flags) { m_providerFlags = flags; }

    // Value in the current row; null when the dataset is closed or empty.
    QVariant Value() const;
    // Empty for null; else the value as stored (CHAR columns keep their padding).
    QString AsString() const;
    // The text a view shows: AsString(), and for a FixedChar field exactly
    // Size() characters (padded with blanks or cut).
    QString DisplayText() const;
    QString displayText(const QVariant &value) const; // the same for any value of this field
    int AsInteger() const; // 0 for null
    bool IsNull() const;
    // Writes the current row. Throws std::runtime_error when the dataset cannot
    // be modified (only client datasets can), the field is read-only, or there
    // is no current row.
    void SetAsString(const QString &text);

signals:
    void visibilityChanged();

private:
    QString m_fieldName;
    int m_size;
    QString m_displayLabel;
    bool m_hasLabel = false;
    int m_displayWidth = 0;
    bool m_visible = true;
    bool m_required = false;
    bool m_readOnly = false;
    QString m_editMask;
    bool m_fixedChar = false;
    int m_tag = 0;
    QString m_origin;
    int m_providerFlags = pfInUpdate | pfInWhere;
};
