#pragma once

#include "platform/data/krddata_export.h"

#include <QString>
#include <QStringView>

// A text as searches compare it: lower case without accents ("Feijão" is
// "feijao"), one character for each, so that positions stay those of the text.
KRDDATA_EXPORT QString foldedForSearch(QStringView text);
