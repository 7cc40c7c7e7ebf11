/*
 * Registers a replacement family in Qt's font table, consulted when the requested family is
 * missing.
 */
#include "platform/widgets/ScreenFonts.h"

#include <QFont>

void substituteScreenFonts()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}
