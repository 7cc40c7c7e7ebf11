#include "platform/reports/ReportSavedNotice.h"

#include "platform/widgets/WidgetGuard.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

ReportSavedNotice::ReportSavedNotice(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("savedNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(0xdf, 0xf0, 0xd8));
    setPalette(light);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("savedNoticeText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_open = new QPushButton(tr("&Abrir"), this);
    m_open->setObjectName(QStringLiteral("savedNoticeOpen"));
    m_open->setToolTip(tr("Abrir o arquivo salvo (Alt+A)"));
    m_open->setAutoDefault(false);
    m_folder = new QPushButton(tr("Mostrar na &pasta"), this);
    m_folder->setObjectName(QStringLiteral("savedNoticeFolder"));
    m_folder->setToolTip(tr("Abrir a pasta do arquivo salvo (Alt+P)"));
    m_folder->setAutoDefault(false);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("savedNoticeClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(tr("Fechar o aviso"));
    close->setAutoRaise(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_open);
    layout->addWidget(m_folder);
    layout->addWidget(close);

    connect(m_open, &QPushButton::clicked, this,
        [this] { krdwidgets::guard([&] { open(m_fileName); }); });
    connect(m_folder, &QPushButton::clicked, this,
        [this] { krdwidgets::guard([&] { open(QFileInfo(m_fileName).absolutePath()); }); });
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    hide();
}

void ReportSavedNotice::showFile(const QString &fileName)
{
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    m_text->setText(tr("Arquivo salvo: %1").arg(QDir::toNativeSeparators(m_fileName)));
    show();
}

QString ReportSavedNotice::text() const
{
    return m_text->text();
}

void ReportSavedNotice::open(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_text->setText(tr("Não foi possível abrir \"%1\".").arg(QDir::toNativeSeparators(path)));
}
