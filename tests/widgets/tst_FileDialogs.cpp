#include "platform/widgets/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Listing a folder must leave this process's POSIX locks on the files in it
// alone: closing any descriptor of a file drops all of them, which is how an
// open SQLite database would lose its locks.
class tst_FileDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listingAFolderKeepsLocksOnItsFiles_data();
    void listingAFolderKeepsLocksOnItsFiles();

private:
    QTemporaryDir *m_folder = nullptr;
    int m_lockedFd = -1;
};

namespace {

bool lockForReading(int fd)
{
    // The empty braces zero l_start and l_len; with SEEK_SET that makes the lock cover the whole
    // file, however long it is.
    struct flock lock
    {
    };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &lock) == 0;
}

// A process does not see its own locks as conflicts, so another one asks.
bool anotherProcessSeesReadLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(name.constData(), O_RDWR);
        struct flock probe
        {
        };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // F_GETLK replaces probe with the lock that would block it, or sets l_type to F_UNLCK when
        // nothing would. A write lock is asked for because a read lock would not conflict with the
        // parent's.
        const bool locked = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_RDLCK;
        // _exit() skips the exit handlers and static destructors copied from the test process.
        _exit(locked ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

bool modelLists(QFileDialog &dialog, const QString &path)
{
    const QFileSystemModel *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return false;
    // The index can be valid before the model has gathered the file's details, so a non-empty type
    // is required too.
    const QModelIndex index = model->index(path);
    return index.isValid() && !model->type(index).isEmpty();
}

} // namespace

void tst_FileDialogs::init()
{
    m_folder = new QTemporaryDir;
    QVERIFY(m_folder->isValid());
}

void tst_FileDialogs::cleanup()
{
    if (m_lockedFd >= 0)
        close(m_lockedFd);
    m_lockedFd = -1;
    delete m_folder;
    m_folder = nullptr;
}

void tst_FileDialogs::listingAFolderKeepsLocksOnItsFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    // The length 16 keeps the closing NUL of the header, which a plain C string conversion would
    // drop.
    QTest::newRow("database with unknown extension")
        << QStringLiteral("krd.db") << QByteArray("SQLite format 3\0", 16);
    QTest::newRow("write-ahead log") << QStringLiteral("krd.db-wal") << QByteArray(32, '\x37');
    QTest::newRow("file without extension") << QStringLiteral("krd") << QByteArray("data");
}

void tst_FileDialogs::listingAFolderKeepsLocksOnItsFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    const QString path = m_folder->filePath(fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_lockedFd = open(QFile::encodeName(path).constData(), O_RDWR);
    QVERIFY(m_lockedFd >= 0);
    QVERIFY(lockForReading(m_lockedFd));
    QVERIFY(anotherProcessSeesReadLock(path));

    QFileDialog dialog(nullptr, QStringLiteral("Salvar como"));
    krdwidgets::prepareFileDialog(dialog);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(m_folder->path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(modelLists(dialog, path), 30000); // listed by a thread of its own
    dialog.repaint();
    QCoreApplication::processEvents();

    QVERIFY(anotherProcessSeesReadLock(path));
}

QTEST_MAIN(tst_FileDialogs)
#include "tst_FileDialogs.moc"
