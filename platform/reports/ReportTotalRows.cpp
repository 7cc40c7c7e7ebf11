#include "platform/reports/ReportTotalRows.h"

#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportExpression.h"

namespace {

constexpr qsizetype blocksMax = 1000; // values of a "totalsBy" field, as the layout

int fieldOf(const ReportCursor &rows, const QString &field)
{
    const int index = rows.fieldIndex(field);
    if (index < 0)
        throw ReportError(QStringLiteral(
            "O campo %1 dos totais não existe no resultado da consulta do relatório.")
                              .arg(field));
    return index;
}

} // namespace

ReportTotalRows::ReportTotalRows(
    const ReportDefinition &def, const ReportCursor &rows, const TParams &params)
    : m_def(def)
    , m_rows(rows)
    , m_params(params)
{
    for (const ReportColumn &column : def.columns) {
        if (column.total != ReportTotal::None) {
            m_totalled.append(&column);
            m_totalledField.append(fieldOf(rows, column.field));
        }
        if (!column.totalBy.isEmpty()) {
            const int field = fieldOf(rows, column.totalBy);
            if (!m_splitFields.contains(field))
                m_splitFields.append(field);
        }
    }
    for (const ReportGroup &group : def.groups)
        m_groupField.append(fieldOf(rows, group.field));
    for (const ReportTotalsBy &entry : def.totalsBy)
        m_totalsByField.append(fieldOf(rows, entry.field));
    m_groupSums = QList<Split>(def.groups.size());
    m_groupHeaders = QStringList(def.groups.size());
    m_blocks = QList<QList<Block>>(def.totalsBy.size());
    m_blockIndex = QList<QHash<QString, qsizetype>>(def.totalsBy.size());
}

QString ReportTotalRows::splitCaption() const
{
    QStringList captions;
    for (const int field : m_splitFields) {
        QString caption = m_rows.fields().value(field);
        for (const ReportColumn &column : m_def.columns) {
            if (column.field.compare(caption, Qt::CaseInsensitive) == 0)
                caption = column.caption;
        }
        captions.append(caption);
    }
    return captions.join(QStringLiteral(" / "));
}

QString ReportTotalRows::evaluate(const QString &text, const QVariantList *row) const
{
    return ReportExpression::evaluate(
        text,
        [&](const QString &name) -> std::optional<QVariant> {
            if (std::optional<QVariant> common = m_def.commonValue(name, m_params, QDateTime()))
                return common;
            const int field = m_rows.fieldIndex(name);
            if (field >= 0 && row)
                return row->at(field);
            return std::nullopt;
        },
        QLocale(QLocale::Portuguese, QLocale::Brazil));
}

QString ReportTotalRows::splitKey(const QVariantList &row) const
{
    QStringList values;
    for (const int field : m_splitFields)
        values.append(row.at(field).toString());
    return values.join(QStringLiteral(" / "));
}

void ReportTotalRows::addTo(Split &split, const QVariantList &row) const
{
    auto found = split.find(splitKey(row));
    if (found == split.end())
        found = split.insert(splitKey(row), QList<ReportDecimal>(m_totalled.size()));
    for (qsizetype c = 0; c < m_totalled.size(); ++c) {
        const QVariant &value = row.at(m_totalledField.at(c));
        if (value.isNull())
            continue;
        if (m_totalled.at(c)->total == ReportTotal::Count)
            (*found)[c] += ReportDecimal::fromUnits(10000);
        else if (const std::optional<ReportDecimal> decimal = ReportDecimal::fromValue(value))
            (*found)[c] += *decimal;
    }
}

void ReportTotalRows::add(const QVariantList &row)
{
    const qsizetype levels = m_def.groups.size();
    qsizetype changed = m_hasPrevious ? levels : 0;
    for (qsizetype level = 0; m_hasPrevious && level < levels; ++level) {
        if (row.at(m_groupField.at(level)) != m_previous.at(m_groupField.at(level))) {
            changed = level;
            break;
        }
    }
    for (qsizetype level = levels - 1; m_hasPrevious && level >= changed; --level)
        close(level);
    for (qsizetype level = changed; level < levels; ++level) {
        if (!m_def.groups.at(level).header.isEmpty())
            m_groupHeaders[level] = evaluate(m_def.groups.at(level).header, &row);
    }
    addTo(m_reportSums, row);
    for (Split &split : m_groupSums)
        addTo(split, row);
    for (qsizetype t = 0; t < m_def.totalsBy.size(); ++t) {
        const QString value = row.at(m_totalsByField.at(t)).toString();
        auto found = m_blockIndex[t].constFind(value);
        if (found == m_blockIndex[t].constEnd()) {
            if (m_blockIndex[t].size() >= blocksMax)
                throw ReportError(QStringLiteral("Os totais por %1 passam de %2 valores.")
                                      .arg(m_def.totalsBy.at(t).field)
                                      .arg(blocksMax));
            found = m_blockIndex[t].insert(value, m_blocks[t].size());
            m_blocks[t].append({ evaluate(m_def.totalsBy.at(t).caption, &row), {} });
        }
        addTo(m_blocks[t][*found].sums, row);
    }
    m_previous = row;
    m_hasPrevious = true;
}

void ReportTotalRows::close(qsizetype level)
{
    const ReportGroup &group = m_def.groups.at(level);
    if (!group.footer.isEmpty()) {
        const QString caption = evaluate(group.footer, &m_previous);
        const QString header = m_groupHeaders.at(level);
        append(header.isEmpty() ? caption : caption + u' ' + header, m_groupSums.at(level));
    }
    m_groupSums[level].clear();
    m_groupHeaders[level].clear();
}

void ReportTotalRows::append(const QString &caption, const Split &split)
{
    for (auto it = split.cbegin(); it != split.cend(); ++it)
        m_done.append({ caption, it.key(), *it });
}

void ReportTotalRows::finish()
{
    if (!m_hasPrevious)
        return;
    for (qsizetype level = m_def.groups.size() - 1; level >= 0; --level)
        close(level);
    for (const QList<Block> &blocks : std::as_const(m_blocks)) {
        for (const Block &block : blocks)
            append(block.caption, block.sums);
    }
    append(evaluate(m_def.totalCaption, nullptr), m_reportSums);
    m_hasPrevious = false;
}
