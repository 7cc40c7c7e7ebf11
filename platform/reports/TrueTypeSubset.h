#pragma once

#include <QByteArray>
#include <QList>
#include <QRawFont>
#include <QString>

// A TrueType font cut down to the glyphs a document shows, for embedding in
// a PDF (a FontFile2 stream). Glyphs keep their numbers: the ones not used
// are left empty, so the font's own character map still finds every glyph
// kept, and the glyphs that composite glyphs (accented letters) are made of
// are kept with them. Hinting tables stay; glyph names and the naming table
// are left out, as a PDF reader does not look at them.
class TrueTypeSubset
{
public:
    // The subset of `font` holding `glyphs` (and glyph 0, the missing-glyph
    // box); empty when the font has no TrueType outlines (a CFF font, say).
    static QByteArray make(const QRawFont &font, const QList<quint32> &glyphs);

    // The font's PostScript name from its naming table ("LiberationSans-Bold");
    // its family without blanks when it has none.
    static QString postScriptName(const QRawFont &font);
};
