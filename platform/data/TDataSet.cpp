/*
 * Keeps a dataset's rows in memory, moves a cursor over them and shows both to views through a
 * nested read-only table model. Rows are changed between a begin and an end call on that model,
 * and a model reset also rebuilds the list mapping visible columns to field indexes. Fields add
 * themselves from their constructor and remove themselves from their destructor. Cursor methods
 * set the two end flags first and then call moveTo, so a slot on afterScroll already sees the new
 * flags.
 */
#include "platform/data/TDataSet.h"

#include <QAbstractTableModel>
#include <stdexcept>

// The dataset's rows as a table: one column per visible field, in field order.
class TDataSet::FieldModel : public QAbstractTableModel
{
public:
    explicit FieldModel(TDataSet *dataSet)
        : QAbstractTableModel(dataSet)
        , m_dataSet(dataSet)
    { }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent is a cell, and cells of a table have no children, hence 0.
        return parent.isValid() ? 0 : int(m_dataSet->m_rows.size());
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rejects indexes that are invalid, out of range or from another model, so the lookups
        // below stay within their lists.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return QVariant();
        const int fieldIndex = m_columns.at(index.column());
        switch (role) {
        // The value is passed in explicitly because the field's own DisplayText() reads the
        // cursor's row, not the row being painted.
        case Qt::DisplayRole:
            return m_dataSet->m_fields.at(fieldIndex)
                ->displayText(m_dataSet->value(index.row(), fieldIndex));
        case Qt::EditRole:
        case ValueRole:
            return m_dataSet->value(index.row(), fieldIndex);
        case RowRole:
            return index.row();
        case FieldIndexRole:
            return fieldIndex;
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Row headers count from 1, like RecNo(): section 0 shows 1.
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
        if (section < 0 || section >= m_columns.size())
            return QVariant();
        const TField *field = m_dataSet->m_fields.at(m_columns.at(section));
        switch (role) {
        case Qt::DisplayRole:
            return field->DisplayLabel();
        case FieldNameRole:
            return field->FieldName();
        case DisplayWidthRole:
            return field->DisplayWidth();
        case EditMaskRole:
            return field->EditMask();
        case FieldIndexRole:
            return m_columns.at(section);
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    QHash<int, QByteArray> roleNames() const override
    {
        // Starts from the base names so that the standard roles stay reachable by name. The roles
        // answered only by headerData get no name here.
        QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
        names.insert(RowRole, "row");
        names.insert(ValueRole, "value");
        names.insert(FieldIndexRole, "fieldIndex");
        return names;
    }

    void beginReset() { beginResetModel(); }

    // Rebuilds the columns before endResetModel, since views read the model again as soon as that
    // signal arrives. With fields 0, 1 and 2 where 1 is hidden, m_columns becomes {0, 2}, so
    // column 1 shows field 2.
    void endReset()
    {
        m_columns.clear();
        for (int i = 0; i < m_dataSet->m_fields.size(); ++i) {
            if (m_dataSet->m_fields.at(i)->Visible())
                m_columns.append(i);
        }
        endResetModel();
    }

    void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsert() { endInsertRows(); }

    // Turns a field index back into a column. A hidden field has no column, so its change is not
    // announced to views.
    void cellChanged(int row, int fieldIndex)
    {
        const int column = int(m_columns.indexOf(fieldIndex));
        if (column < 0)
            return;
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell);
    }

private:
    TDataSet *m_dataSet;
    QList<int> m_columns; // field index of each column
};

namespace {

// Compares by text, so the number 5 equals the string "5". Null is handled first because its text
// is empty and would otherwise equal an empty string.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

QString nameOf(const QObject *object)
{
    return object->objectName().isEmpty() ? QStringLiteral("(unnamed)") : object->objectName();
}

} // namespace

TDataSet::TDataSet(QObject *parent)
    : QObject(parent)
{
    m_model = new FieldModel(this);
    resetModel();
}

// The fields are deleted here rather than left to QObject, because each field's destructor calls
// unregisterField, which needs m_fields alive. The list is emptied first so that those calls find
// nothing to remove and start no reset.
TDataSet::~TDataSet()
{
    delete m_model;
    m_model = nullptr;
    const QList<TField *> fields = m_fields;
    m_fields.clear();
    qDeleteAll(fields);
}

TField *TDataSet::AddField(const QString &fieldName, int size)
{
    if (FindField(fieldName))
        throw std::runtime_error(QStringLiteral("Duplicate field name '%1' in dataset '%2'")
                                     .arg(fieldName, nameOf(this))
                                     .toStdString());
    // The constructor registers the field in m_fields, so appending it here would list it twice.
    return new TField(this, fieldName, size);
}

TField *TDataSet::FindField(const QString &fieldName) const
{
    for (TField *field : m_fields) {
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &fieldName) const
{
    if (TField *field = FindField(fieldName))
        return field;
    throw std::runtime_error(QStringLiteral("Field '%1' not found in dataset '%2'")
                                 .arg(fieldName, nameOf(this))
                                 .toStdString());
}

void TDataSet::Open()
{
    if (m_active)
        return;
    setActive(true);
    First();
}

void TDataSet::Close()
{
    if (!m_active)
        return;
    // The rows and the cursor are cleared inside the reset, so views drop their old indexes
    // together with the data.
    if (m_model)
        m_model->beginReset();
    m_rows.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_active = false;
    if (m_model)
        m_model->endReset();
    emit dataChanged();
}

void TDataSet::First()
{
    m_bof = true;
    m_eof = m_rows.isEmpty();
    moveTo(m_rows.isEmpty() ? -1 : 0);
}

// Trying to step past the last row only sets Eof; the cursor stays and afterScroll is not emitted.
// With 3 rows, a call at index 2 tests 3 < 3 and ends there, so a loop that runs until Eof still
// handles the last row.
void TDataSet::Next()
{
    if (m_current + 1 < m_rows.size()) {
        m_bof = false;
        moveTo(m_current + 1);
    } else {
        m_eof = true;
    }
}

// Mirrors Next: at index 0, or at -1 with no rows, only Bof is set.
void TDataSet::Prior()
{
    if (m_current > 0) {
        m_eof = false;
        moveTo(m_current - 1);
    } else {
        m_bof = true;
    }
}

void TDataSet::Last()
{
    m_eof = true;
    m_bof = m_rows.isEmpty();
    // With no rows this is moveTo(-1), the value that means no current row.
    moveTo(int(m_rows.size()) - 1);
}

bool TDataSet::Eof() const
{
    return !m_active || m_eof;
}

bool TDataSet::Bof() const
{
    return !m_active || m_bof;
}

bool TDataSet::IsEmpty() const
{
    return m_rows.isEmpty();
}

int TDataSet::RecordCount() const
{
    return int(m_rows.size());
}

int TDataSet::RecNo() const
{
    return m_current + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > m_rows.size())
        return;
    // Both flags are cleared even when the target is the first or last row, or the row already
    // current. They record how the cursor got there, not where it is.
    m_bof = m_eof = false;
    moveTo(recNo - 1);
}

bool TDataSet::Locate(const QString &fieldNames, const QVariantList &values)
{
    QList<int> fieldIndexes;
    // Names are resolved before any row is read, so an unknown name throws with the cursor
    // unmoved. Spaces around names are accepted: "A; B" gives A and B.
    for (const QString &name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fieldIndexes.append(FieldByName(name.trimmed())->Index());
    if (fieldIndexes.isEmpty() || fieldIndexes.size() != values.size())
        throw std::runtime_error(
            QStringLiteral("Locate on dataset '%1': %2 values for the fields \"%3\"")
                .arg(nameOf(this))
                .arg(values.size())
                .arg(fieldNames)
                .toStdString());
    for (int row = 0; row < m_rows.size(); ++row) {
        bool match = true;
        for (int i = 0; i < fieldIndexes.size() && match; ++i)
            match = sameValue(value(row, fieldIndexes.at(i)), values.at(i));
        if (match) {
            m_bof = m_eof = false;
            moveTo(row);
            return true;
        }
    }
    return false;
}

QVariant TDataSet::value(int row, int fieldIndex) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const QVariantList &values = m_rows.at(row);
    // A row may be shorter than the field list, for example when a field was added after the rows
    // were set; the absent cells read as null.
    if (fieldIndex < 0 || fieldIndex >= values.size())
        return QVariant();
    return values.at(fieldIndex);
}

void TDataSet::setValue(int row, int fieldIndex, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= m_fields.size())
        throw std::runtime_error(QStringLiteral("Dataset '%1' has no cell at row %2, field %3")
                                     .arg(nameOf(this))
                                     .arg(row)
                                     .arg(fieldIndex)
                                     .toStdString());
    // Pads a short row with nulls up to the field count so that the assignment below has a slot to
    // write to.
    QVariantList &values = m_rows[row];
    while (values.size() < m_fields.size())
        values.append(QVariant());
    values[fieldIndex] = value;
    m_model->cellChanged(row, fieldIndex);
}

QAbstractItemModel *TDataSet::model() const
{
    return m_model;
}

void TDataSet::setRows(QList<QVariantList> rows)
{
    m_model->beginReset();
    m_rows = std::move(rows);
    // The cursor and flags are set before the reset ends, so a view reacting to it reads a
    // position that fits the new rows.
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_model->endReset();
    emit dataChanged();
    // Emitted directly, not through moveTo: index 0 may have been current before, but it now holds
    // a different record.
    emit afterScroll();
}

void TDataSet::insertRow(int position, QVariantList row)
{
    // Clamps instead of failing: with 4 rows, -3 inserts at the front and 9 appends at 4. The
    // model must be told the final position before the row goes in.
    position = qBound(0, position, int(m_rows.size()));
    while (row.size() < m_fields.size())
        row.append(QVariant());
    m_model->beginInsert(position);
    m_rows.insert(position, std::move(row));
    m_model->endInsert();
    m_bof = m_eof = false;
    m_current = -1; // the old current row may have shifted: always report the move
    moveTo(position);
}

// The order must name each old index exactly once, because each row is moved out of the old list.
// With order {2, 0, 1} and current row 0, the match comes at i = 1, so the cursor becomes 1. The
// record is the same, so afterScroll is not emitted.
void TDataSet::reorderRows(const QList<int> &order)
{
    if (order.size() != m_rows.size())
        throw std::logic_error("TDataSet::reorderRows: order does not cover every row");
    m_model->beginReset();
    QList<QVariantList> sorted;
    sorted.reserve(m_rows.size());
    int current = -1;
    for (int i = 0; i < order.size(); ++i) {
        sorted.append(std::move(m_rows[order.at(i)]));
        if (order.at(i) == m_current)
            current = i;
    }
    m_rows = std::move(sorted);
    m_current = current;
    m_model->endReset();
    emit dataChanged();
}

void TDataSet::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit dataChanged();
}

// Empties m_fields before deleting, so the destructors' unregisterField calls remove nothing and
// do not nest a second reset in this one.
void TDataSet::clearFields()
{
    const QList<TField *> fields = m_fields;
    m_model->beginReset();
    m_fields.clear();
    qDeleteAll(fields);
    m_model->endReset();
}

// Called from the TField constructor; the order of construction is therefore the field order, and
// the position is the index into each row.
void TDataSet::registerField(TField *field)
{
    m_fields.append(field);
    connect(field, &TField::visibilityChanged, this, &TDataSet::resetModel);
    resetModel();
}

void TDataSet::unregisterField(TField *field)
{
    if (m_fields.removeOne(field))
        resetModel();
}

// The empty pair is enough to refresh the columns, because endReset recomputes them from the
// fields' visibility.
void TDataSet::resetModel()
{
    if (!m_model)
        return;
    m_model->beginReset();
    m_model->endReset();
}

// Emits only on a real change of index. Callers that put another record at the same index must
// reset m_current or emit afterScroll themselves.
void TDataSet::moveTo(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit afterScroll();
}
