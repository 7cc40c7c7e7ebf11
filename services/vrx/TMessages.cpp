/*
 * Looks up a message by scanning the stored lines in order at each call, so SetLines() takes
 * effect at once and the first of several equal keys wins.
 */
#include "services/vrx/TMessages.h"

#include <stdexcept>

TMessages::TMessages(QObject *owner)
    : QObject(owner)
{ }

QString TMessages::Msg(const QString &key) const
{
    for (const QString &line : m_lines) {
        const qsizetype bar = line.indexOf(u'|');
        if (bar < 0)
            continue;
        // Blanks around either key are ignored, but the text after the bar is returned untrimmed.
        if (QStringView(line).left(bar).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return line.mid(bar + 1);
    }
    // A catalog without an object name still gets a readable error text.
    const QString catalog = objectName().isEmpty() ? QStringLiteral("de mensagens") : objectName();
    throw std::runtime_error(QStringLiteral("A chave \"%1\" não existe no catálogo %2.")
                                 .arg(key, catalog)
                                 .toStdString());
}
