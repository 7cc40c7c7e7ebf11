#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

class QIODevice;
class ReportPageStore;
class ReportRunControl;

// Stored pages as a PDF document whose text stays text (selectable and
// searchable).
//
// A report in Liberation Sans, Serif or Mono (or the fonts they match width
// for width: Arial, Times New Roman, Courier New) whose texts all fit the
// WinAnsi character set is written directly, one text operator per text, in
// the matching standard PDF font (Helvetica, Times, Courier), which every
// PDF reader has and which is not embedded; cuts and alignment use the
// report font's own widths, so the page looks as printed. Any other report
// goes through QPdfWriter at 1200 dpi with its fonts embedded, which costs
// several times more per text (QPdfWriter places every glyph on its own).
class KRDREPORTS_EXPORT ReportPdfWriter
{
public:
    // Writes every page of `pages` into `out` (open for writing), stepping
    // the "Gerando o arquivo" stage of `control` per page. Throws ReportError
    // when the PDF cannot be written, ReportCancelled when cancelled.
    static void write(const ReportPageFormat &format, const ReportPageStore &pages, QIODevice &out,
        const QString &title, ReportRunControl *control = nullptr);

    // Whether write() takes the direct way with the standard fonts.
    static bool usesStandardFonts(const ReportPageFormat &format, const ReportPageStore &pages);
};
