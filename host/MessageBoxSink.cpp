#include "host/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxSink::show(Kind kind, const QString &text)
{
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
