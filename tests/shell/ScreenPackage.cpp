#include "tests/shell/ScreenPackage.h"

#include "host/ModuleLoader.h"
#include "services/dadosgerrel/TfrmDadosGerRel.h"
#include "tests/common/TestPaths.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

ScreenPackage::ScreenPackage()
    : m_loader(std::make_unique<ModuleLoader>(TestPaths::modulesDir()))
    , m_library(TestPaths::modulesDir() + QStringLiteral("/PKG_KRD06300.so"))
{ }

ScreenPackage::~ScreenPackage()
{
    m_library.unload();
    m_loader.reset();
}

bool ScreenPackage::open()
{
    try {
        m_loader->open(QStringLiteral("KRD06300"));
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
        return false;
    }
    // Attached after the loader has opened the package. A failure here returns false although
    // IniProc has already run.
    if (!m_library.isLoaded() && !m_library.load()) {
        m_failure = m_library.errorString();
        return false;
    }
    return true;
}

bool ScreenPackage::boIdCriado() const
{
    const auto *flag = reinterpret_cast<const bool *>(m_library.resolve("boIdCriado"));
    // An unresolved symbol reads as false, just like a flag that is not set.
    return flag && *flag;
}

void *ScreenPackage::frmPesqConsProd() const
{
    // The symbol's address is that of a pointer variable, hence the second dereference.
    auto *const *form = reinterpret_cast<void *const *>(m_library.resolve("frmPesqConsProd"));
    return form ? *form : nullptr;
}

TfrmDadosGerRel *ScreenPackage::form(QMdiArea *area)
{
    for (QMdiSubWindow *window : area->subWindowList()) {
        if (window->widget() && window->widget()->objectName() == QLatin1String("frmPesqConsProd"))
            return qobject_cast<TfrmDadosGerRel *>(window->widget());
    }
    return nullptr;
}

int ScreenPackage::formCount(QMdiArea *area)
{
    int count = 0;
    for (QMdiSubWindow *window : area->subWindowList()) {
        if (window->widget() && window->widget()->objectName() == QLatin1String("frmPesqConsProd"))
            ++count;
    }
    return count;
}

bool ScreenPackage::close(TfrmDadosGerRel *form)
{
    QPointer<TfrmDadosGerRel> watched(form);
    if (!form->MdiChild()->close())
        return false; // refused
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::qWaitFor([&] { return watched.isNull(); }, 30000);
}
