/*
 * Turns a help file name and a context into an HTML page on disk and shows it in a shared window.
 * showTopic checks both names, topicPath tries the folders of helpFolders in order, and open hands
 * the page to the text browser. The static functions share openViewer, a guarded pointer that
 * turns null when the window is destroyed, so the next showTopic builds a new one.
 */
#include "platform/help/HelpViewer.h"

#include "platform/help/HelpError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QPointer<HelpViewer> openViewer;

// Dots and slashes fail the pattern, so a text such as "../x" cannot become part of a topic's
// path. An empty text fails too.
bool isPlainName(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(text).hasMatch();
}

// "Krdhelp.hlp" -> "Krdhelp"; empty for anything that is not a plain file name.
QString folderNameOf(const QString &helpFile)
{
    // Only the last extension is dropped: "a.b.hlp" leaves "a.b", which its dot then rules out.
    // Comparing fileName() with the whole text rejects "docs/Krdhelp.hlp", whose base name alone
    // would pass.
    const QString base = QFileInfo(helpFile.trimmed()).completeBaseName();
    return isPlainName(base) && QFileInfo(helpFile.trimmed()).fileName() == helpFile.trimmed()
        ? base
        : QString();
}

} // namespace

QStringList HelpViewer::helpFolders()
{
    QStringList folders;
    const QString fromEnv
        = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KRD_HELP_DIR"));
    // The folder from the environment goes in first, so its topics win over those installed with
    // the program.
    if (!fromEnv.isEmpty())
        folders.append(QDir::cleanPath(fromEnv));
    const QDir app(QCoreApplication::applicationDirPath());
    for (const QString &relative :
        { QStringLiteral("help"), QStringLiteral("../help"), QStringLiteral("../share/krd/help") })
        folders.append(QDir::cleanPath(app.filePath(relative)));
    // Keeps the first of equal entries, so the search order stays as built when KRD_HELP_DIR names
    // one of the program's own folders.
    folders.removeDuplicates();
    return folders;
}

QString HelpViewer::topicPath(const QString &helpFile, const QString &context)
{
    const QString folder = folderNameOf(helpFile);
    if (folder.isEmpty() || !isPlainName(context.trimmed()))
        return QString();
    // The folder outranks the suffix: an ".htm" page in the first folder is taken before an
    // ".html" page in the second.
    for (const QString &root : helpFolders()) {
        for (const QString &suffix : { QStringLiteral(".html"), QStringLiteral(".htm") }) {
            const QFileInfo topic(QDir(root).filePath(folder + u'/' + context.trimmed() + suffix));
            if (topic.isFile())
                return topic.absoluteFilePath();
        }
    }
    return QString();
}

HelpViewer *HelpViewer::showTopic(const QString &helpFile, int context)
{
    return showTopic(helpFile, QString::number(context));
}

HelpViewer *HelpViewer::showTopic(const QString &helpFile, const QString &context)
{
    // topicPath gives an empty result both for a bad name and for a missing page. Testing the
    // names first lets each case have its own message.
    if (folderNameOf(helpFile).isEmpty() || !isPlainName(context.trimmed()))
        throw HelpError(QStringLiteral(
            "Ajuda indisponível: o arquivo de ajuda \"%1\" ou o tópico \"%2\" não é válido.")
                            .arg(helpFile, context));
    const QString file = topicPath(helpFile, context);
    if (file.isEmpty())
        throw HelpError(
            QStringLiteral("O tópico de ajuda %1 de %2 não foi encontrado (procurado em %3).")
                .arg(context.trimmed(), helpFile.trimmed(),
                    helpFolders().join(QStringLiteral(", "))));
    if (!openViewer)
        openViewer = new HelpViewer;
    openViewer->open(file);
    openViewer->show();
    openViewer->raise();
    openViewer->activateWindow();
    return openViewer;
}

HelpViewer *HelpViewer::current()
{
    return openViewer;
}

HelpViewer::HelpViewer()
    : QWidget(nullptr, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpViewer"));
    // Closing destroys the window, which also clears openViewer. A pointer kept from showTopic
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 560);
    m_browser->setOpenExternalLinks(true);

    auto *back = new QPushButton(tr("< &Voltar"), this);
    auto *forward = new QPushButton(tr("&Avançar >"), this);
    auto *close = new QPushButton(tr("&Fechar"), this);
    // There is no history yet; the browser's backwardAvailable and forwardAvailable signals switch
    // the buttons on and off from here on.
    back->setEnabled(false);
    forward->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);

    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // Runs for followed links and history moves as well as for open, so the window title keeps up
    // with the page.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Ajuda") : tr("Ajuda - %1").arg(title));
    });
    // The window lives on its own; it goes when the application does.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
}

void HelpViewer::open(const QString &file)
{
    // Keeps the page that was asked for; following a link changes the browser's source but not
    // this.
    m_topicFile = file;
    // Set before the source, so that files the page names by relative path can be found while it
    // loads.
    m_browser->setSearchPaths({ QFileInfo(file).absolutePath() });
    m_browser->setSource(QUrl::fromLocalFile(file));
    m_browser->setFocus();
}

void HelpViewer::keyPressEvent(QKeyEvent *event)
{
    // The key reaches the window when the focused child, usually the browser, leaves it unhandled.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
