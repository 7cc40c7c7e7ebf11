#pragma once

#include <QPixmap>

// The pictures of the base report form's command buttons, 16 x 16, drawn
// when first asked for. Each comes as its two states side by side (enabled in
// colour | disabled greyed), as TButtonFlat takes them.
class ReportFormGlyphs
{
public:
    static QPixmap print();
    static QPixmap preview();
    static QPixmap saveAs();
    static QPixmap editReport();
    static QPixmap cancel();
    static QPixmap help();
};
