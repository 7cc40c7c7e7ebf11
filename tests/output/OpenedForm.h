#pragma once

#include "db/DemoLoader.h"
#include "db/ParamKeys.h"
#include "form/TfrmPesqConsProd.h"
#include "tests/common/PesqConsProdTestAccess.h"
#include "tests/shell/ScreenFixture.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QtTest>

// The screen's form as the host opens it on a test session: made by the base
// form's factory and past its first activation (connected to the fixture's
// server, code masks and dates set).
inline TfrmPesqConsProd *openActivatedForm()
{
    auto *form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
    if (!QTest::qWaitFor([form] { return !PesqConsProdTestAccess::boPrimAtiv(*form); }, 60000))
        qWarning("the form's first activation did not run");
    return form;
}

inline void closeOpenedForm(QPointer<TfrmPesqConsProd> &form)
{
    if (form)
        delete form->MdiChild();
}

// The session's code pictures, which the host reads from PARAMGERAL: set
// before the form opens so that its first activation takes them.
inline bool setCodePictures(
    const QSqlDatabase &db, const QString &productPicture, const QString &dishPicture)
{
    const auto set = [&db](const char *key, const QString &picture) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE PARAMGERAL SET DSVALOR = ? WHERE CDPARAM = ?"));
        query.addBindValue(picture);
        query.addBindValue(QString::fromLatin1(key));
        return query.exec() && query.numRowsAffected() == 1;
    };
    return set(ParamKeys::productPicture, productPicture)
        && set(ParamKeys::dishPicture, dishPicture);
}

inline bool restoreDemoCodePictures(const QSqlDatabase &db)
{
    return setCodePictures(db, QString::fromLatin1(DemoLoader::productPicture),
        QString::fromLatin1(DemoLoader::dishPicture));
}
