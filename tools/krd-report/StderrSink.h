#pragma once

#include "services/vrx/MessageSink.h"

#include <QString>
#include <cstdio>

// User messages of a run without a screen: each on its own line of stderr,
// warnings and notices marked as such.
class StderrSink : public MessageSink
{
public:
    void show(Kind kind, const QString &text) override
    {
        const char *mark = kind == Kind::Error ? "" : kind == Kind::Warning ? "aviso: " : "nota: ";
        std::fprintf(stderr, "krd-report: %s%s\n", mark, qPrintable(text));
        if (kind == Kind::Error)
            ++m_errors;
    }
    int errors() const { return m_errors; }

private:
    int m_errors = 0;
};
