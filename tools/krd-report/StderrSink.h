#pragma once

#include "services/vrx/MessageSink.h"

#include <QString>
#include <cstdio>

// User messages of a run without a screen: each on its own line of stderr,
// warnings and notices marked as such; while a check of one option runs
// (naming()), its errors begin with that option ("--group: ...").
class StderrSink : public MessageSink
{
public:
    void show(Kind kind, const QString &text) override
    {
        const char *mark = kind == Kind::Error ? "" : kind == Kind::Warning ? "aviso: " : "nota: ";
        const QString named = kind == Kind::Error && !m_option.isEmpty()
            ? m_option + QStringLiteral(": ") + text
            : text;
        std::fprintf(stderr, "krd-report: %s%s\n", mark, qPrintable(named));
        if (kind == Kind::Error)
            ++m_errors;
    }
    int errors() const { return m_errors; }

    class Naming
    {
    public:
        Naming(StderrSink &sink, const QString &option)
            : m_sink(sink)
            , m_previous(sink.m_option)
        {
            sink.m_option = option;
        }
        ~Naming() { m_sink.m_option = m_previous; }
        Naming(const Naming &) = delete;
        Naming &operator=(const Naming &) = delete;

    private:
        StderrSink &m_sink;
        QString m_previous;
    };
    Naming naming(const QString &option) { return Naming(*this, option); }

private:
    int m_errors = 0;
    QString m_option;
};
