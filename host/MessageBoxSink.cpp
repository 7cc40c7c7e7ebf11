#include "host/MessageBoxSink.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

namespace {
Q_LOGGING_CATEGORY(lcMessageBoxes, "krd.host.messages")
} // namespace

void MessageBoxSink::show(Kind kind, const QString &text)
{
    qCInfo(lcMessageBoxes).noquote() << "message box:" << text.left(200);
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
    case Kind::Error:
        QMessageBox::critical(m_parent, title, text);
        break;
    case Kind::Warning:
        QMessageBox::warning(m_parent, title, text);
        break;
    case Kind::Information:
        QMessageBox::information(m_parent, title, text);
        break;
    }
}
