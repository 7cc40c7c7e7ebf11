#pragma once

#include "platform/reports/krdreports_export.h"

#include <QString>

// A hierarchical code as people read it: the stored code ("0101001") shown
// with the literals of its picture ("99.99.999" gives "01.01.001"). Code
// positions are the edit-mask characters 9 0 a A L l C c; any other
// character is a literal ('\' makes the next one a literal; '<' and '>' are
// neither). A code of an upper level gets the literals between its own
// positions only ("0101" gives "01.01"); a code that already has the
// picture's literals, a code longer than the picture and an empty picture
// leave the code as it is.
class KRDREPORTS_EXPORT CodePicture
{
public:
    static QString apply(const QString &code, const QString &picture);
};
