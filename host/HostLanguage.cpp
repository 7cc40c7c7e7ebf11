#include "host/HostLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcHostLanguage, "krd.host.language")
} // namespace

HostLanguage::HostLanguage(const QString &name)
    : m_locale(name)
    , m_previous(QLocale())
{
    QLocale::setDefault(m_locale);
    if (m_locale.language() == QLocale::English || m_locale.language() == QLocale::C)
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A failed load is only logged: dates and numbers still follow the new locale, and m_installed
    // stays false, so the destructor removes nothing.
    if (!m_qtTexts.load(m_locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcHostLanguage).noquote()
            << "Qt's translations for" << m_locale.name() << "are not installed in" << folder
            << "- its dialogs speak English";
        return;
    }
    m_installed = QCoreApplication::installTranslator(&m_qtTexts);
}

HostLanguage::~HostLanguage()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_qtTexts);
    QLocale::setDefault(m_previous);
}
