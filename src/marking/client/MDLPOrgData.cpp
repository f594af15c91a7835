/*
 * Finds the database attachment that belongs to the calling thread and reads rows and settings
 * through it. The choice of attachment underlies the one-off query, the organisation lookup and
 * the thumbprint lookup, so each of them raises EMDLP on a thread without one once it needs the
 * database. The record readers instead work in the transaction or statement they are handed, and
 * copy a row out as parallel lists of names and values.
 */
#include "MDLPOrgData.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "FbOneCall.h"
#include "MDLPUtilsUnit.h"
#include "MyDBIniFile.h"

#include <QCoreApplication>
#include <QThread>

namespace {
bool onOrgDataMainThread()
{
    // With no application object there is no thread to compare with, so the caller counts as the
    // main thread.
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

fb::Database *MDLPCallingThreadDatabase()
{
    if (onOrgDataMainThread()) {
        if (DM() && DMFibDB())
            return DMFibDB();
        throw EMDLP(QStringLiteral("Нет подключения к базе данных"));
    }
    // A worker must be a TDBThread with an open database; it never falls back to the main
    // connection.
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

qint64 MDLPCallOrg(qint64 ID_ORG)
{
    // A given ID is returned as it is, without a query or a check that it exists.
    if (ID_ORG != 0)
        return ID_ORG;
    std::vector<qint64> ids;
    fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
        // An ID of blanks only is trimmed to empty and counts as not set.
        for (const Variant &v : fb::QueryValuesRows(tr, QStringLiteral("select id from orgs where is_storage = 1 and "
                                                                       "nullif(trim(mdlp_sys_id), '') is not null order by id"),
                                                    {}))
            ids.push_back(v.toInt64());
    });
    if (ids.empty())
        throw EMDLP(QStringLiteral("Не указана организация с идентификатором в МДЛП (") + QString::fromUtf8(kMDLPOrgCardField)
                    + QLatin1Char(')'));
    // Exactly one match is accepted: a single row 3 returns 3, while 3 and 7 raise rather than
    // letting the lower ID win.
    if (ids.size() > 1)
        throw EMDLP(QStringLiteral("Идентификатор в МДЛП указан у нескольких наших организаций: выберите организацию для "
                                   "запроса в окне (") + QString::fromUtf8(kMDLPOrgCardField) + QLatin1Char(')'));
    return ids.front();
}

QString MDLPOrgThumbprint(qint64 ID_ORG)
{
    QString t = GetAppIniFile()->MDLPThumbprint(ID_ORG).trimmed();
    if (!t.isEmpty())
        return t;
    fb::Database *db = MDLPCallingThreadDatabase();
    // The shared settings object is used on the main thread only. A worker, or a main thread
    // without that object, reads through a temporary one over its own attachment.
    if (onOrgDataMainThread() && DMIni())
        return DMIni()->MDLPThumbprint(ID_ORG).trimmed();
    TMyDBIniFile ini(db);
    return ini.MDLPThumbprint(ID_ORG).trimmed();
}

Variant TMDLPRecord::operator[](const char *name) const
{
    const QString n = QString::fromLatin1(name);
    // Names and Values run in parallel, and the first match wins when two columns share an alias.
    // A misspelt name gives NULL, not an error.
    for (size_t k = 0; k < Names.size(); ++k)
        if (Names[k].compare(n, Qt::CaseInsensitive) == 0)
            return Values[k];
    return Variant::null();
}

qint64 TMDLPRecord::ID(const char *name) const
{
    const Variant v = (*this)[name];
    // NULL, empty and a stored 0 all come back as 0; use operator[] where they must be told apart.
    return v.isNull() || v.isEmpty() ? 0 : v.toInt64();
}

QString TMDLPRecord::Text(const char *name) const
{
    const Variant v = (*this)[name];
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

int TMDLPRecord::Int(const char *name) const
{
    const Variant v = (*this)[name];
    return v.isNull() || v.isEmpty() ? 0 : v.toInt();
}

bool MDLPReadRecord(fb::Transaction *tr, const QString &SQL, const std::vector<Variant> &Params, TMDLPRecord &Record)
{
    fb::Statement q(nullptr, tr);
    q.SetSQL(SQL);
    return MDLPReadRecord(q, Params, Record);
}

bool MDLPReadRecord(fb::Statement &q, const std::vector<Variant> &Params, TMDLPRecord &Record)
{
    fb::SetParamValues(q, Params);
    q.Execute();
    const bool found = !q.Eof() && q.HasRow();
    // Record is filled only when a row was found, so otherwise it keeps its earlier contents and
    // the caller must check the result. Names are cleared first, since a reused record would
    // otherwise pile up columns and lose step with Values.
    if (found) {
        Record.Names.clear();
        for (int k = 0; k < q.FieldCount(); ++k)
            Record.Names.push_back(q.Field(k).Alias);
        Record.Values = q.Row();
    }
    // Closed on both outcomes, so a statement kept by the caller can be run again.
    q.closeCursor();
    return found;
}
