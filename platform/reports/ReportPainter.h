#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;
class ReportPageStore;
class ReportRunControl;

// Draws laid-out pages on a printer, a PDF writer or a preview. Places are
// turned from millimetres into device pixels with the device's resolution
// (a high-resolution printer is 1200 dpi); fonts keep their point sizes.
// A text wider than its box is cut with an ellipsis, so the cut shows.
//
// A painter keeps the fonts and font metrics it has used; use one per device.
class KRDREPORTS_EXPORT ReportPainter
{
public:
    explicit ReportPainter(const ReportPageFormat &format);

    // The device's page layout for the pages: their paper, no margins of the
    // device's own (the report places everything from the paper's corner).
    static QPageLayout pageLayout(const ReportPageFormat &format);

    // Sets the page layout and draws the stored pages with the page count
    // put in, starting a new device page between them: every page, or those
    // of the device's page ranges (a printer's, as its print dialog set
    // them); steps the "Gerando o arquivo" stage of `control` per page.
    // Throws ReportError when the device cannot be painted on (a file that
    // cannot be opened) or when its ranges hold none of the pages.
    static void paint(const ReportPageFormat &format, const ReportPageStore &pages,
        QPagedPaintDevice &device, ReportRunControl *control = nullptr);

    // Draws one page with an active painter whose device has `dpiX` x `dpiY`
    // pixels per inch (the painter's own transformation applies on top).
    void paintPage(const ReportPage &page, QPainter &painter, double dpiX, double dpiY);

private:
    struct FontEntry
    {
        QFont font;
        QFontMetricsF metrics;
    };

    const FontEntry &fontFor(const ReportOp &op, QPainter &painter);

    ReportPageFormat m_format;
    QHash<qint64, FontEntry> m_fonts;
    const void *m_fontsDevice = nullptr;
};
