#include "host/MessageBoxSink.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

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

bool MessageBoxSink::ask(const QString &text)
{
    qCInfo(lcMessageBoxes).noquote() << "question box:" << text.left(200);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
        text + QStringLiteral("\n\nDeseja continuar?"), QMessageBox::NoButton, m_parent);
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}
