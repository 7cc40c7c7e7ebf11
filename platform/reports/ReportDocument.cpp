/*
 * Handles the placeholder that stands for the page total: private-use characters around it keep it
 * apart from ordinary text, and withPageCount() fills it in on a copy, leaving the page reusable.
 */
#include "platform/reports/ReportDocument.h"

const QString &ReportPage::pageCountMark()
{
    static const QString mark = QStringLiteral("\uE000PAGES\uE000");
    return mark;
}

bool ReportPage::hasPageCountMark() const
{
    for (const ReportOp &op : ops) {
        if (op.kind == ReportOp::Kind::Text && op.text.contains(pageCountMark()))
            return true;
    }
    return false;
}

ReportPage ReportPage::withPageCount(const QString &count) const
{
    ReportPage page = *this;
    for (ReportOp &op : page.ops) {
        if (op.kind == ReportOp::Kind::Text && op.text.contains(pageCountMark()))
            op.text.replace(pageCountMark(), count);
    }
    return page;
}
