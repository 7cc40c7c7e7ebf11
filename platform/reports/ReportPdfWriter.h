#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

class QIODevice;
class ReportPageStore;
class ReportRunControl;

// Stored pages as a PDF document: text stays text (selectable and
// searchable), with the fonts embedded; 1200 dpi places.
class KRDREPORTS_EXPORT ReportPdfWriter
{
public:
    // Writes every page of `pages` into `out` (open for writing), stepping
    // the "Gerando o arquivo" stage of `control` per page. Throws ReportError
    // when the PDF cannot be written, ReportCancelled when cancelled.
    static void write(const ReportPageFormat &format, const ReportPageStore &pages, QIODevice &out,
        const QString &title, ReportRunControl *control = nullptr);
};
