#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

class QIODevice;
class ReportPageStore;
class ReportRunControl;

// Stored pages as a PDF document whose text stays text (selectable and
// searchable).
//
// A report in a TrueType font (Liberation Sans, say) whose texts all fit the
// WinAnsi character set is written directly, one text operator per text, in
// the report's font, regular and bold, each embedded as a subset of the
// characters the pages use (so the file shows the same wherever it is
// opened, and can be archived); cuts and alignment use the font's own
// widths, so the page looks as printed. The file is written for PDF/A-2b
// (XMP metadata, an sRGB output intent, a file identifier; no validator is
// at hand to certify it). Any other report goes through
// QPdfWriter at 1200 dpi, which embeds its fonts too but costs several times
// more per text (QPdfWriter places every glyph on its own), as PDF/A-1b.
class KRDREPORTS_EXPORT ReportPdfWriter
{
public:
    // Writes every page of `pages` into `out` (open for writing), stepping
    // the "Gerando o arquivo" stage of `control` per page. Throws ReportError
    // when the PDF cannot be written, ReportCancelled when cancelled.
    static void write(const ReportPageFormat &format, const ReportPageStore &pages, QIODevice &out,
        const QString &title, ReportRunControl *control = nullptr);

    // Whether write() takes the direct way.
    static bool writesDirectly(const ReportPageFormat &format, const ReportPageStore &pages);
};
