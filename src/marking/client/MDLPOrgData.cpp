#include "MDLPOrgData.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "DM.h"
#include "FbOneCall.h"
#include "MDLPUtilsUnit.h"
#include "MyDBIniFile.h"

#include <QCoreApplication>
#include <QThread>

namespace {
bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

fb::Database *MDLPCallingThreadDatabase()
{
    if (onMainThread()) {
        if (DM() && DM()->GetFibDB())
            return DM()->GetFibDB();
        throw EMDLP(QStringLiteral("Нет подключения к базе данных"));
    }
    if (auto *t = qobject_cast<TDBThread *>(QThread::currentThread()))
        if (t->Database())
            return t->Database();
    throw EMDLP(QStringLiteral("Нет подключения к базе данных в фоновом потоке"));
}

std::vector<Variant> MDLPQueryRow(const QString &SQL, const std::vector<Variant> &Params)
{
    std::vector<Variant> row;
    fb::RunOnDatabase(MDLPCallingThreadDatabase(), false,
                      [&](fb::Transaction *tr) { row = fb::QueryValues(tr, SQL, Params); });
    return row;
}

QString MDLPOrgThumbprint(qint64 ID_ORG)
{
    QString t = GetAppIniFile()->MDLPThumbprint(ID_ORG).trimmed();
    if (!t.isEmpty())
        return t;
    fb::Database *db = MDLPCallingThreadDatabase();
    if (onMainThread() && DM()->Ini())
        return DM()->Ini()->MDLPThumbprint(ID_ORG).trimmed();
    TMyDBIniFile ini(db);
    return ini.MDLPThumbprint(ID_ORG).trimmed();
}
