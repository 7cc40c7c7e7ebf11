#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

// The language of the host for its lifetime: the default locale of the
// process (dates, weekday names, numbers) and Qt's own texts (file dialogs,
// dialog buttons), whatever the process locale (LANG, LC_ALL) says. The
// host's language is Brazilian Portuguese unless its options name another.
class HostLanguage
{
public:
    static inline const QString defaultName = QStringLiteral("pt_BR");

    // Makes `name` (such as "pt_BR" or "en_US") the default locale and
    // installs Qt's translations for it when they are installed on the
    // machine; a name Qt does not know leaves the C locale.
    explicit HostLanguage(const QString &name);
    ~HostLanguage();
    HostLanguage(const HostLanguage &) = delete;
    HostLanguage &operator=(const HostLanguage &) = delete;

    QLocale locale() const { return m_locale; }
    // Whether Qt's own texts are translated (false for English, which needs
    // no translation, and when the translations are missing).
    bool qtTextsTranslated() const { return m_installed; }

private:
    QLocale m_locale;
    QLocale m_previous;
    QTranslator m_qtTexts;
    bool m_installed = false;
};
