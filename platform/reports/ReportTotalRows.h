#pragma once

#include "platform/reports/ReportDecimal.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class ReportCursor;
class TParams;

// The totals a report prints, as rows of a table: the footer of each group
// as its rows end ("Total da filial: Filial 0001 - Hospital Central"), then
// the blocks of "totalsBy" ("Total Fixo:") and the report's total; one row
// per value of the columns' "totalBy" fields (the unit), sums exact in
// decimal (see ReportDecimal). Fed the rows in the report's order; holds
// only the open groups' sums and the "totalsBy" blocks until finish().
class KRDREPORTS_EXPORT ReportTotalRows
{
public:
    struct Row
    {
        QString caption;
        QString split; // the values of the "totalBy" fields, " / " between
        QList<ReportDecimal> sums; // one per totalled column (see totalled())
    };

    // Throws ReportError when a field it needs is not in the rows.
    ReportTotalRows(const ReportDefinition &def, const ReportCursor &rows, const TParams &params);

    // The columns that have totals, in order.
    const QList<const ReportColumn *> &totalled() const { return m_totalled; }
    // The caption of the split values' column ("Unid." of the unit column).
    QString splitCaption() const;

    void add(const QVariantList &row);
    // The rows completed since the last take(): group footers as they close,
    // and after finish() the report's end.
    QList<Row> take() { return std::exchange(m_done, {}); }
    void finish();

private:
    using Split = QMap<QString, QList<ReportDecimal>>;
    struct Block
    {
        QString caption;
        Split sums;
    };

    QString evaluate(const QString &text, const QVariantList *row) const;
    QString splitKey(const QVariantList &row) const;
    void addTo(Split &split, const QVariantList &row) const;
    void close(qsizetype level);
    void append(const QString &caption, const Split &split);

    const ReportDefinition &m_def;
    const ReportCursor &m_rows;
    const TParams &m_params;
    QList<const ReportColumn *> m_totalled;
    QList<int> m_totalledField;
    QList<int> m_splitFields;
    QList<int> m_groupField;
    QList<int> m_totalsByField;
    QList<Split> m_groupSums;
    QStringList m_groupHeaders;
    QList<QList<Block>> m_blocks;
    QList<QHash<QString, qsizetype>> m_blockIndex;
    Split m_reportSums;
    QVariantList m_previous;
    bool m_hasPrevious = false;
    QList<Row> m_done;
};
