#pragma once

#include <QTextStream>

// Where the benchmarks print their figures: standard output, as text.
inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}
