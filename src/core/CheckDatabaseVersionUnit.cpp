#include "CheckDatabaseVersionUnit.h"

#include "ActiveProcessUnit.h"
#include "AppParamStr.h"
#include "ConfirmExitDBUnit.h"
#include "DataModule.h"
#include "Formatting.h"
#include "LogFileUnit.h"
#include "zvConfirmUnit.h"
#include "zvFibScripter.h"
#include "zvFiles.h"
#include "zvVariants.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 kLogLimit = 10000000;
const QString kErrorHeader = QStringLiteral("Ошибка при проверке версии базы данных");
const QStringList kSkipKeys = {QStringLiteral("NOCHECKDBVERSION"), QStringLiteral("SCRIPT"), QStringLiteral("SCRIPT0"),
                               QStringLiteral("SCRIPT1")};

QString stamp() { return DateTimeToStr(dt::Now()); }

int versionOf(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return 0;
    bool ok = false;
    const int n = AsString(v).trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

TDatabaseUpgradeSeams &DatabaseUpgradeSeams()
{
    static TDatabaseUpgradeSeams seams;
    return seams;
}

std::vector<TUpdateScript> ResourceUpdateScripts()
{
    static const QRegularExpression name(QStringLiteral("^(\\d+)_.*\\.sql$"), QRegularExpression::CaseInsensitiveOption);
    std::vector<TUpdateScript> out;
    QDir dir(QStringLiteral(":/schema/upgrade"));
    for (const QString &n : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = name.match(n);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Не удалось прочитать скрипт обновления ") + n);
        out.push_back({m.captured(1).toInt(), QString::fromUtf8(f.readAll())});
    }
    std::sort(out.begin(), out.end(), [](const TUpdateScript &a, const TUpdateScript &b) { return a.Version < b.Version; });
    return out;
}

QString UpdateLogFileName(int Version)
{
    const QString dir = GetLogFilesDir() + QStringLiteral("update_logs/");
    const QString name = QStringLiteral("update_database.") + QString::number(Version) + QStringLiteral(".log");
    if (!QFileInfo::exists(dir + name))
        return dir + name;
    return GetUniqueFileName(dir, name);
}

void RunUpdateScript(int Version, const QString &Script, IDMFibInterface &DM)
{
    TzvFibScripter Scripter;
    Scripter.setObjectName(QStringLiteral("Scripter"));
    const QString logName = UpdateLogFileName(Version);
    Scripter.Database = DM.GetFibDB();
    Scripter.Transaction = DM.CreateFibTransaction(&Scripter, true, false);
    Scripter.Script = Script + QStringLiteral("\nupdate db_vars set db_version = ") + QString::number(Version) + QStringLiteral(";\n");
    QString log = QStringLiteral("%1 - %2").arg(stamp(), QStringLiteral("Стартуем..."));
    auto writeLog = [&] {
        try {
            ForceUserDirectories(QFileInfo(logName).path());
            TLogFile(logName, false, kLogLimit).AddStr(log);
        } catch (...) {
        }
    };
    try {
        if (!Scripter.ExecuteScript()) {
            // The open phase never stays half done: the version must not claim it.
            try {
                if (Scripter.Transaction->Active())
                    Scripter.Transaction->Rollback();
            } catch (...) {
            }
            log += QStringLiteral("\r\n")
                   + QStringLiteral("%1 - При выполнении данной команды скрипта %2 произошла следующая ошибка %3")
                         .arg(stamp(), Scripter.ErrorSQLTExt, Scripter.ErrorStr);
            throw EDatabaseError(QStringLiteral("Ошибка при исполнении скрипта, смотрите лог выполнения в файле ") + logName);
        }
        log += QStringLiteral("\r\n") + QStringLiteral("%1 - %2").arg(stamp(), QStringLiteral("Обновление прошло успешно!"));
        if (Scripter.Transaction->Active())
            Scripter.Transaction->Commit();
    } catch (const Exception &e) {
        try {
            if (Scripter.Transaction->Active())
                Scripter.Transaction->Rollback();
        } catch (...) {
        }
        log += QStringLiteral("\r\n") + QStringLiteral("%1 - %2").arg(stamp(), QStringLiteral("Ошибка: ") + e.message());
        writeLog();
        throw;
    }
    writeLog();
}

void ClassHelper::CheckDatabaseVersion(QObject *Sender)
{
    auto *DM = dynamic_cast<IDMFibInterface *>(Sender);
    if (!DM)
        return;
    TDatabaseUpgradeSeams &seams = DatabaseUpgradeSeams();
    const TAppParamStr params(seams.Arguments ? seams.Arguments() : ProcessArguments());
    for (const QString &key : kSkipKeys)
        if (params.Find(key))
            return;
    TActiveProcess running;
    try {
        const int version = versionOf(DM->GET_FIB_DB_VARS(QStringLiteral("db_version")));
        if (version == 0)
            return;
        std::vector<TUpdateScript> scripts = seams.ScriptSource ? seams.ScriptSource() : ResourceUpdateScripts();
        std::sort(scripts.begin(), scripts.end(), [](const TUpdateScript &a, const TUpdateScript &b) { return a.Version < b.Version; });
        qint64 maxVersion = DM->GET_DATABASE_VERSIONS_MAX();
        if (!scripts.empty())
            maxVersion = std::max<qint64>(maxVersion, scripts.back().Version);
        if (version >= maxVersion)
            return;
        const QString question = QStringLiteral("Версия текущей базы данных (") + QString::number(version)
                                 + QStringLiteral(") ниже версии,\rтребуемой данной версией программы (")
                                 + QString::number(maxVersion) + QStringLiteral(")\r\rПроизвести обновление версии базы данных?");
        if (GetConfirm(question) != 1)
            return;
        DM->DropOtherConnections(DM->GetFibDB());
        const bool exclusive = seams.ExclusiveAccess ? seams.ExclusiveAccess(*DM) : ConfirmExclusiveAccess(*DM);
        if (!exclusive)
            return;
        DM->Connect(false);
        std::vector<TUpdateScript> ahead;
        for (TUpdateScript &s : scripts)
            if (s.Version > version)
                ahead.push_back(std::move(s));
        {
            TMyWait wait(QStringLiteral("Обновление до версии ") + QString::number(maxVersion));
            wait.SetProgressBounds(0, int(ahead.size()));
            wait.ShowProgress();
            for (const TUpdateScript &s : ahead) {
                RunUpdateScript(s.Version, s.Script, *DM);
                DM->Connect(true);
                wait.IncProgress();
            }
        }
        DM->Connect(true);
        CreateHintI(QStringLiteral("Обновление базы завершено"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), kErrorHeader);
    }
}
