#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;

// Draws laid-out pages on a printer, a PDF writer or a preview. Places are
// turned from millimetres into device pixels with the device's resolution
// (a high-resolution printer is 1200 dpi); fonts keep their point sizes.
class KRDREPORTS_EXPORT ReportPainter
{
public:
    // The device's page layout for the document: its paper, no margins of
    // the device's own (the report places everything from the paper's corner).
    static QPageLayout pageLayout(const ReportDocument &doc);

    // Sets the page layout and draws every page, starting a new page between
    // them. Throws ReportError when the device cannot be painted on (a file
    // that cannot be opened).
    static void paint(const ReportDocument &doc, QPagedPaintDevice &device);

    // Draws one page with an active painter whose device has `dpi` pixels per inch.
    static void paintPage(const ReportDocument &doc, const ReportPage &page, QPainter &painter,
        double dpiX, double dpiY);
};
