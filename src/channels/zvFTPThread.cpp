#include "zvFTPThread.h"

#include "FTPSend.h"
#include "FtpClient.h"
#include "LogFileUnit.h"
#include "MoneyText.h"
#include "StringList.h"
#include "UiPort.h"
#include "zvFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QUrl>

#include <atomic>
#include <sys/file.h>

namespace {

const QString kFtpTempPrefix = QStringLiteral("_ZVFTPTEMP_");
const QString kFtpTempExt = QStringLiteral(".ZVFTPTMP");
const QString kNoClient = QStringLiteral("Неизвестный тип FTP-клиента, либо FTP-клиент не создан");
const QString kBadServerName = QStringLiteral("Недопустимое имя файла на сервере: ");
const QString kFtpReading = QStringLiteral("Чтение с FTP");
const QString kFtpWriting = QStringLiteral("Запись на FTP");

QMutex gFtpCountLock;
int gFtpRunning = 0;

bool isFtpTemp(const QString &name) { return name.toUpper().endsWith(kFtpTempExt); }

// A name of the server's listing that may become a local path: not empty, no separator, not
// the parent step (a ".." inside a name such as "a..b" cannot leave the folder without one).
bool safeServerName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String("..");
}

} // namespace

bool ParseFtpListLine(const QString &line, bool mlsd, TFtpListItem &item)
{
    item = TFtpListItem();
    const QString l = QString(line).remove(QLatin1Char('\r'));
    if (l.trimmed().isEmpty())
        return false;
    if (mlsd) {
        const int space = l.indexOf(QLatin1String("; "));
        if (space < 0)
            return false;
        item.Name = l.mid(space + 2);
        for (const QString &fact : l.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = fact.section(QLatin1Char('='), 0, 0).toLower();
            const QString value = fact.section(QLatin1Char('='), 1).toLower();
            if (key == QLatin1String("type")) {
                item.IsDir = value == QLatin1String("dir");
                item.IsFile = value == QLatin1String("file");
                if (value == QLatin1String("cdir") || value == QLatin1String("pdir"))
                    return false;
            } else if (key == QLatin1String("size")) {
                item.Size = value.toLongLong();
            }
        }
        return true;
    }
    // LIST lines are read by the one listing reader of the FTP client.
    TFTPListRec rec;
    if (!ParseFTPListRec(l, false, QDateTime::currentDateTime(), rec))
        return false;
    item.Name = rec.FileName;
    if (rec.Permission.isEmpty()) { // the DOS form
        item.IsDir = rec.Directory;
        item.IsFile = !item.IsDir;
        item.Size = item.IsFile ? rec.FileSize : -1;
        return true;
    }
    const QChar kind = rec.Permission[0];
    if (kind == QLatin1Char('l'))
        return true; // a link: neither a file nor a folder
    item.IsDir = kind == QLatin1Char('d');
    item.IsFile = kind == QLatin1Char('-');
    item.Size = item.IsFile ? rec.FileSize : -1;
    return !(item.IsDir && (item.Name == QLatin1String(".") || item.Name == QLatin1String("..")));
}

// ---- the thread ----

TzvFTPThread::TzvFTPThread(TFTPEngine engine, int currErrorCount, QObject *parent)
    : TzvTransferThread(currErrorCount, parent), FEngine(engine)
{
    SetEngine(engine);
}

TzvFTPThread::~TzvFTPThread()
{
    requestInterruption();
    if (FClient)
        FClient->AbortFlag = true;
    wait();
}

void TzvFTPThread::SetEngine(TFTPEngine e)
{
    FEngine = e;
    FClient = std::make_unique<TFtpClient>();
    FClient->OnProgress = [this](qint64 done) { return progress(done); };
}

TFtpClient &TzvFTPThread::client()
{
    if (!FClient)
        throw ExceptionZvFtpThread(kNoClient);
    return *FClient;
}

void TzvFTPThread::fail(const char *synapseText, const char *icsText)
{
    switch (FEngine) {
    case ftpEnIndy: throw ExceptionZvFtpThread(client().ReplyText());
    case ftpEnSynapse: throw ExceptionZvFtpThread(QString::fromUtf8(synapseText));
    case ftpEnICS: throw ExceptionZvFtpThread(QString::fromUtf8(icsText));
    }
    throw ExceptionZvFtpThread(kNoClient);
}

QString TzvFTPThread::Normalized(const QString &path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return p;
    const QChar sep = p.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    return p.endsWith(sep) ? p : p + sep;
}

bool TzvFTPThread::Connect()
{
    TFtpClient &c = client();
    if (c.Login())
        return true;
    if (FEngine == ftpEnIndy)
        throw ExceptionZvFtpThread(c.ReplyText());
    return false;
}

bool TzvFTPThread::Connected() const { return FClient && FClient->Connected; }

void TzvFTPThread::SetConnected(bool value)
{
    TFtpClient &c = client();
    if (c.Connected == value)
        return;
    if (value) {
        if (!c.Login())
            fail("Не могу сделать запрос Login", "Не могу сделать запрос Login");
    } else {
        c.Disconnect();
    }
}

qint64 TzvFTPThread::Size(const QString &fileName)
{
    QString reply;
    if (client().Ask(QStringLiteral("SIZE ") + fileName, reply) && reply.startsWith(QLatin1String("213 ")))
        return reply.mid(4).trimmed().toLongLong();
    if (FEngine == ftpEnIndy)
        throw ExceptionZvFtpThread(client().ReplyText());
    return FEngine == ftpEnICS ? 0 : -1;
}

void TzvFTPThread::Delete(const QString &fileName)
{
    if (!client().Quote({QStringLiteral("DELE ") + fileName}))
        fail("Не могу сделать запрос DeleteFile", "Не могу удалить файл (Dele)");
}

void TzvFTPThread::MakeDir(const QString &dirName)
{
    if (!client().Quote({QStringLiteral("MKD ") + dirName}))
        fail("Не могу сделать запрос CreateDir", "Не могу создать каталог на сервере (MkD)");
}

void TzvFTPThread::RemoveDir(const QString &dirName)
{
    if (!client().Quote({QStringLiteral("RMD ") + dirName}))
        fail("Не могу сделать запрос DeleteDir", "Не могу удалить каталог на сервере (Rmd)");
}

void TzvFTPThread::Rename(const QString &sourceFile, const QString &destFile)
{
    if (!client().Quote({QStringLiteral("RNFR ") + sourceFile, QStringLiteral("RNTO ") + destFile}))
        fail("Не могу сделать запрос RenameFile", "Не могу переименовать файл на сервере (Ren)");
}

void TzvFTPThread::ChangeDir(const QString &dirName)
{
    if (!client().Quote({QStringLiteral("CWD ") + dirName}) && FEngine != ftpEnICS)
        fail("Не могу сделать запрос ChangeWorkingDir", "");
}

void TzvFTPThread::ChangeDirUp()
{
    if (!client().Quote({QStringLiteral("CDUP")}) && FEngine != ftpEnICS)
        fail("Не могу сделать запрос ChangeToParentDir", "");
}

void TzvFTPThread::Noop()
{
    if (FEngine == ftpEnICS)
        throw Exception(QStringLiteral("Не могу вызвать NOOP для TFTPClient. Обратитесь в техподдержку."));
    if (!client().Quote({QStringLiteral("NOOP")}))
        fail("Не могу сделать запрос NoOP", "");
}

void TzvFTPThread::Abort() { client().AbortFlag = true; }

DateTime TzvFTPThread::FileDate(const QString &fileName, bool asGMT)
{
    QString reply;
    const bool ok = client().Ask(QStringLiteral("MDTM ") + fileName, reply) && reply.startsWith(QLatin1String("213 "));
    if (!ok) {
        if (FEngine == ftpEnSynapse)
            throw ExceptionZvFtpThread(QStringLiteral("Не могу сделать запрос MDTM"));
        return 0;
    }
    const QString t = reply.mid(4).trimmed();
    const QDate d(t.mid(0, 4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    QTime tm(t.mid(8, 2).toInt(), t.mid(10, 2).toInt(), t.mid(12, 2).toInt(),
             t.size() > 15 && t[14] == QLatin1Char('.') ? t.mid(15, 3).leftJustified(3, QLatin1Char('0')).toInt() : 0);
    if (!d.isValid() || !tm.isValid())
        return 0;
    if (FEngine == ftpEnICS || asGMT) // the server's time as it is
        return dt::FromQDateTime(QDateTime(d, tm));
    return dt::FromQDateTime(QDateTime(d, tm, QTimeZone::utc()).toLocalTime());
}

QList<TFtpListItem> TzvFTPThread::listItems(const QString &specifier)
{
    TFtpClient &c = client();
    if (!c.Connected && !c.Login() && FEngine == ftpEnIndy)
        throw ExceptionZvFtpThread(c.ReplyText());
    // a specifier may end in a mask: the folder is listed and the names matched here
    QString dir = specifier.trimmed(), mask;
    const int sep = std::max(dir.lastIndexOf(QLatin1Char('/')), dir.lastIndexOf(QLatin1Char('\\')));
    const QString last = dir.mid(sep + 1);
    if (last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?'))) {
        mask = last;
        dir = dir.left(sep + 1);
    }
    QByteArray out;
    const bool mlsd = c.Mlsd;
    const QString command = (mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"))
                            + (dir.isEmpty() ? QString() : QLatin1Char(' ') + dir);
    if (!c.Listing(command, out)) {
        if (FEngine == ftpEnIndy)
            throw ExceptionZvFtpThread(c.ReplyText());
        throw ExceptionZvFtpThread(FEngine == ftpEnICS ? QStringLiteral("Не могу выполнить команду Ls (List)")
                                                       : QStringLiteral("Не могу сделать запрос LIST"));
    }
    QList<TFtpListItem> items;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        TFtpListItem it;
        if (!ParseFtpListLine(line, mlsd, it))
            continue;
        if (!mask.isEmpty() && !MatchesMasks(it.Name, mask))
            continue;
        if (!safeServerName(it.Name)) {
            LogLine(kBadServerName + it.Name);
            continue;
        }
        items << it;
    }
    return items;
}

void TzvFTPThread::List(StringList *dest, const QString &specifier, bool details)
{
    if (!FClient || !dest)
        return;
    TFtpClient &c = *FClient;
    if (!c.Connected)
        c.Login();
    QByteArray out;
    const QString command = (details ? (c.Mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST")) : QStringLiteral("NLST"))
                            + (specifier.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + specifier.trimmed());
    if (!c.Listing(command, out)) {
        if (FEngine == ftpEnIndy)
            throw ExceptionZvFtpThread(c.ReplyText());
        throw ExceptionZvFtpThread(FEngine == ftpEnICS ? QStringLiteral("Не могу выполнить команду Ls (List)")
                                                       : QStringLiteral("Не могу сделать запрос LIST"));
    }
    dest->Clear();
    for (QString line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty())
            dest->Add(line);
    }
}

void TzvFTPThread::GetDirList(StringList *dest, const QString &specifier)
{
    dest->Clear();
    for (const TFtpListItem &it : listItems(specifier))
        if (it.IsDir)
            dest->Add(it.Name);
}

void TzvFTPThread::GetFileList(StringList *dest, const QString &specifier)
{
    dest->Clear();
    for (const TFtpListItem &it : listItems(specifier))
        if (it.IsFile)
            dest->Add(it.Name);
}

qint64 TzvFTPThread::DirSize(const QString &dirName, const QString &specifier, bool recurse)
{
    const QString spec = Normalized(dirName) + specifier;
    qint64 total = 0;
    QStringList dirs;
    for (const TFtpListItem &it : listItems(spec)) {
        if (it.IsDir) {
            dirs << it.Name;
        } else if (it.IsFile && (FEngine == ftpEnICS || !isFtpTemp(it.Name))) {
            total += it.Size >= 0 ? it.Size : qMax<qint64>(0, Size(Normalized(dirName) + it.Name));
        }
    }
    if (recurse)
        for (const QString &d : dirs)
            total += DirSize(Normalized(dirName) + d, specifier, recurse);
    return total;
}

bool TzvFTPThread::DirExists(const QString &dirName)
{
    QString name = dirName.trimmed();
    if (name.isEmpty() || name == QLatin1String("/") || name == QLatin1String("\\"))
        return true;
    if (!FCanUseList)
        return FileDate(name) != 0;
    const QChar sep = name.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    if (name.endsWith(sep))
        name.chop(1);
    const int i = name.lastIndexOf(sep);
    const QString parent = i < 0 ? QString() : name.left(i + 1);
    const QString last = name.mid(i + 1);
    StringList dirs;
    GetDirList(&dirs, parent);
    for (int k = 0; k < dirs.Count(); ++k)
        if (dirs[k].compare(last, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TzvFTPThread::ForceDir(const QString &dirName)
{
    if (!FCanUseList) {
        if (FileDate(dirName) == 0)
            MakeDir(dirName);
        return;
    }
    QString rest = dirName.trimmed();
    const QChar sep = rest.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    if (rest.endsWith(sep))
        rest.chop(1);
    const bool absolute = rest.startsWith(sep);
    if (absolute)
        rest.remove(0, 1);
    if (rest.isEmpty())
        return;
    // each missing level is made in turn
    QString prefix = absolute ? QString(sep) : QString();
    const QStringList levels = rest.split(sep);
    for (int i = 0; i < levels.size(); ++i) {
        StringList dirs;
        GetDirList(&dirs, prefix);
        bool found = false;
        for (int k = 0; k < dirs.Count() && !found; ++k)
            found = dirs[k].compare(levels[i], Qt::CaseInsensitive) == 0;
        const QString next = (prefix.isEmpty() || prefix.endsWith(sep) ? prefix : prefix + sep) + levels[i];
        if (!found)
            MakeDir(next);
        prefix = next;
    }
}

QString TzvFTPThread::GetCurrHost() const { return FClient ? FClient->Host : QString(); }
QString TzvFTPThread::GetCurrPort() const { return FClient ? FClient->Port : QString(); }
QString TzvFTPThread::GetCurrUsername() const { return FClient ? FClient->User : QString(); }
QString TzvFTPThread::GetCurrPassword() const { return FClient ? FClient->Password : QString(); }
bool TzvFTPThread::GetCurrPassive() const { return FClient && FClient->Passive; }
void TzvFTPThread::SetCurrHost(const QString &v) { client().Host = v; }
void TzvFTPThread::SetCurrPort(const QString &v)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    client().Port = QString::number(ok ? n : 0);
}
void TzvFTPThread::SetCurrUsername(const QString &v) { client().User = v; }
void TzvFTPThread::SetCurrPassword(const QString &v) { client().Password = v; }
void TzvFTPThread::SetCurrPassive(bool v) { client().Passive = v; }
bool TzvFTPThread::CanResumeOnServer() const { return FEngine == ftpEnICS || (FClient && FClient->Rest); }

// ---- the run ----

TLogFile *TzvFTPThread::Log()
{
    if (!FLog)
        FLog = std::make_unique<TLogFile>(QStringLiteral("ZVFTPTHREAD"), false, 10000000);
    return FLog.get();
}

QString TzvFTPThread::WaitText() const
{
    return QStringLiteral("Идет ") + (FWorkMode == wmRead ? QStringLiteral("чтение") : QStringLiteral("запись"))
           + QStringLiteral(" данных ") + (FWorkMode == wmRead ? QStringLiteral("с") : QStringLiteral("на"))
           + QStringLiteral(" FTP: ") + FHost;
}

QString TzvFTPThread::DirText() const
{
    return FWorkMode == wmRead ? QStringLiteral("чтения с FTP") : QStringLiteral("записи на FTP");
}

QString TzvFTPThread::ReadingHeader() const { return kFtpReading; }
QString TzvFTPThread::WritingHeader() const { return kFtpWriting; }
QString TzvFTPThread::StoppedText() const { return QStringLiteral("Операция ") + DirText() + QStringLiteral(" остановлена"); }

bool TzvFTPThread::MayRestart() const { return FMaxErrorCount == 0 || CurrErrorCount() < FMaxErrorCount - 1; }

TzvTransferThread *TzvFTPThread::NewRestart()
{
    auto *t = new TzvFTPThread(FEngine, CurrErrorCount() + 1);
    CopySettingsTo(t);
    t->FCanUseList = FCanUseList;
    if (!FHostAlternative.isEmpty()) {
        auto pick = [](const QString &preferred, const QString &other) { return preferred.isEmpty() ? other : preferred; };
        t->FHost = FHostAlternative;
        t->FPort = pick(FPortAlternative, FPort);
        t->FUsername = pick(FUsernameAlternative, FUsername);
        t->FPassword = pick(FPasswordAlternative, FPassword);
        t->FPassive = FPassiveAlternative;
        t->FHostAlternative = FHost;
        t->FPortAlternative = pick(FPort, FPortAlternative);
        t->FUsernameAlternative = pick(FUsername, FUsernameAlternative);
        t->FPasswordAlternative = pick(FPassword, FPasswordAlternative);
        t->FPassiveAlternative = FPassive;
    } else {
        t->FHost = FHost;
        t->FPort = FPort;
        t->FUsername = FUsername;
        t->FPassword = FPassword;
        t->FPassive = FPassive;
        t->FHostAlternative = FHostAlternative;
        t->FPortAlternative = FPortAlternative;
        t->FUsernameAlternative = FUsernameAlternative;
        t->FPasswordAlternative = FPasswordAlternative;
        t->FPassiveAlternative = FPassiveAlternative;
    }
    return t;
}

void TzvFTPThread::CountRun(int delta)
{
    QMutexLocker lock(&gFtpCountLock);
    gFtpRunning += delta;
}

int zvFTPGetCount()
{
    QMutexLocker lock(&gFtpCountLock);
    return gFtpRunning;
}

void TzvFTPThread::abortOnce()
{
    if (!FIsAborted) {
        FIsAborted = true;
        if (FClient)
            FClient->AbortFlag = true;
    }
}

bool TzvFTPThread::progress(qint64 fileBytes)
{
    if (IsStopped() || FStoppedByUser) {
        abortOnce();
        return true;
    }
    if (ReportFileProgress(fileBytes)) {
        abortOnce();
        return true;
    }
    return false;
}

void TzvFTPThread::Execute()
{
    FIsAborted = false;
    SetCurrHost(FHost);
    SetCurrPort(FPort);
    SetCurrUsername(FUsername);
    SetCurrPassword(FPassword);
    SetCurrPassive(FPassive);
    if (FLocalDirectory.isEmpty())
        throw ExceptionZvFtpThread(QStringLiteral("Локальный каталог не указан"));
    if (!Connected() && !Connect())
        fail("Не могу сделать запрос Login", "Не могу сделать запрос Login");
    const QString report = QStringLiteral("Процедура ")
                           + (FWorkMode == wmRead ? QStringLiteral("чтения с") : QStringLiteral("записи на"))
                           + QStringLiteral(" FTP завершена. Скопировано файлов: ");
    PostText(QStringLiteral("Определяется объем считываемых данных"));
    if (IsStopped())
        return;
    if (FWorkMode == wmWrite) {
        FFullSize = GetDirSize(FLocalDirectory, FFilesToTransfer, QStringLiteral("*") + kFtpTempExt, FWithSubDirs);
        PostText(QStringLiteral("Копирование файлов"));
        if (IsStopped())
            return;
        send(FDirectory, FLocalDirectory);
    } else {
        QDir().mkpath(FLocalDirectory);
        FFullSize = (DirExists(FDirectory) || FFailIfNotSrcDirExists) ? DirSize(FDirectory, FFilesToTransfer, FWithSubDirs) : 0;
        if (FFullSize == 0)
            return;
        PostText(QStringLiteral("Копирование файлов"));
        if (IsStopped())
            return;
        ResetFileProgress();
        receive(FDirectory, FLocalDirectory);
    }
    if (!IsStopped() && FShowResultFilesCount)
        Alert(mtCustom, report + QString::number(FResultFilesCount), QString());
}

void TzvFTPThread::receive(const QString &remoteDir, const QString &localDir)
{
    const QString r = Normalized(remoteDir);
    QString target = IncludeTrailingPathDelimiter(localDir);
    if (FUseDateAsSubDir)
        target += TodayDirName() + QLatin1Char('/');
    if (!DirExists(remoteDir) && !FFailIfNotSrcDirExists)
        return;
    StringList names;
    GetFileList(&names, r + FFilesToTransfer);
    TFtpClient &c = client();
    for (int i = 0; i < names.Count(); ++i) {
        const QString name = names[i];
        if (isFtpTemp(name))
            continue;
        const QString remote = r + name;
        const qint64 size = Size(remote);
        PostText(FileLine(remote, size));
        if (IsStopped())
            return;
        const QDateTime time = dt::ToQDateTime(FileDate(remote));
        QDir().mkpath(target);
        const QString temp = target + TempName(kFtpTempPrefix, name, size, time, kFtpTempExt);
        qint64 offset = 0;
        if (QFileInfo::exists(temp)) {
            if (!CanExclusiveOpen(temp)) {
                TempLocked(temp);
                continue;
            }
            if (FCanResume && CanResumeOnServer())
                offset = QFileInfo(temp).size();
            else
                QFile::remove(temp);
        }
        FCurrSize += offset;
        ResetFileProgress();
        {
            QFile out(temp);
            if (!out.open(offset > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
                throw ExceptionZvFtpThread(QStringLiteral("Не могу получить файл: ") + remote);
            // held exclusively while it is written: a partner sees it as being received
            if (::flock(out.handle(), LOCK_EX | LOCK_NB) != 0) {
                TempLocked(temp);
                continue;
            }
            if (!c.Download(remote, out, offset)) {
                if (IsStopped())
                    return;
                switch (FEngine) {
                case ftpEnIndy: throw ExceptionZvFtpThread(c.ReplyText());
                case ftpEnSynapse: throw ExceptionZvFtpThread(QStringLiteral("Не могу сделать запрос RetrieveFile"));
                case ftpEnICS: throw ExceptionZvFtpThread(QStringLiteral("Не могу получить файл: ") + remote);
                }
            }
        }
        if (IsStopped())
            return;
        if (!PlaceReceived(temp, target, name))
            continue;
        FCurrSize += size - offset;
        if (FDeleteAfterLoad)
            Delete(remote);
        ++FResultFilesCount;
    }
    if (FWithSubDirs) {
        StringList dirs;
        GetDirList(&dirs, r);
        for (int i = 0; i < dirs.Count(); ++i) {
            receive(r + dirs[i], IncludeTrailingPathDelimiter(localDir) + dirs[i]);
            if (IsStopped())
                return;
        }
    }
}

void TzvFTPThread::send(const QString &remoteDir, const QString &localDir)
{
    QString d = Normalized(remoteDir);
    if (FUseDateAsSubDir)
        d = Normalized(d + TodayDirName());
    ForceDir(d);
    TFtpClient &c = client();
    const QStringList masks = FFilesToTransfer.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QFileInfoList files = QDir(localDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : files) {
        const QString name0 = fi.fileName();
        if (isFtpTemp(name0) || (!masks.isEmpty() && !MatchesMasks(name0, FFilesToTransfer)))
            continue;
        const qint64 size = fi.size();
        QString name = name0;
        PostText(FileLine(fi.filePath(), size));
        if (IsStopped())
            return;
        if (!CanExclusiveOpen(fi.filePath())) {
            SourceLocked(name);
            continue;
        }
        const QString temp = TempName(kFtpTempPrefix, name, size, fi.lastModified(), kFtpTempExt);
        qint64 offset = 0;
        QSet<QString> listed;
        bool tempThere;
        if (FCanUseList) {
            StringList l;
            GetFileList(&l, d);
            for (int k = 0; k < l.Count(); ++k)
                listed.insert(l[k].toUpper());
            tempThere = listed.contains(temp.toUpper());
        } else {
            tempThere = FileDate(d + temp) != 0;
        }
        if (tempThere) {
            if (FCanResume && CanResumeOnServer())
                offset = qMax<qint64>(0, Size(d + temp));
            else
                Delete(d + temp);
        }
        FCurrSize += offset;
        ResetFileProgress();
        {
            QFile in(fi.filePath());
            const bool opened = in.open(QIODevice::ReadOnly);
            if (opened && ::flock(in.handle(), LOCK_EX | LOCK_NB) != 0) {
                SourceLocked(name);
                continue;
            }
            if (!opened || !c.Upload(d + temp, in, offset)) {
                if (IsStopped())
                    return;
                switch (FEngine) {
                case ftpEnIndy: throw ExceptionZvFtpThread(c.ReplyText());
                case ftpEnSynapse: throw ExceptionZvFtpThread(QStringLiteral("Не могу сделать запрос StoreFile"));
                case ftpEnICS: throw ExceptionZvFtpThread(QStringLiteral("Не могу отправить файл: ") + temp);
                }
            }
        }
        if (IsStopped())
            return;
        const bool clash = FCanUseList ? listed.contains(name.toUpper()) : FileDate(d + name) != 0;
        if (clash) {
            if (FRewriteFiles) {
                Delete(d + name);
            } else {
                name = ClashName(name);
            }
        }
        Rename(d + temp, d + name);
        FCurrSize += size - offset;
        if (FDeleteAfterLoad)
            QFile::remove(fi.filePath());
        ++FResultFilesCount;
    }
    if (FWithSubDirs)
        for (const QFileInfo &sub : QDir(localDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            send(Normalized(remoteDir) + sub.fileName(), IncludeTrailingPathDelimiter(localDir) + sub.fileName());
            if (IsStopped())
                return;
        }
}
