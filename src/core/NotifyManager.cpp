#include "NotifyManager.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "FbOneCall.h"
#include "Formatting.h"

namespace {

// The unread rows, newest first; the filter keeps errors and alerts only. Only as many rows as
// can still be shown are read: the ones on screen plus the ones wanted.
const char UnreadSQL[] = "select first (:n) id, msg, sender, subject, regdt_create, notify_log_type from notify_logs"
                         " where regdt_read is null %1 order by regdt_create desc, id desc";
const char OnlyErrorsFilter[] = "and notify_log_type in (1,2)";
const char MarkReadSQL[] = "update notify_logs set regdt_read = :regdt_read where id = :id and regdt_read is null";
const char CloseAllSQL[] = "update notify_logs set regdt_read = current_date where regdt_read is null";

const QString CloseAllItem = QStringLiteral("Закрыть все");

std::unique_ptr<TNotifyManager> &notifyManager()
{
    static std::unique_ptr<TNotifyManager> m;
    return m;
}

fb::Database *notifyDatabase()
{
    if (!DM())
        throw Exception(QStringLiteral("Не создан модуль данных"));
    return DMFibDB();
}

// Errors and alerts shaded with their icons, announcements in the button colours, other kinds
// with the program's picture.
void setLook(NotifyPopupSpec &spec, int type)
{
    if (type == atError || type == atALERT) {
        const bool error = type == atError;
        spec.Shaded = true;
        spec.ColorFrom = error ? 14013949 : 13103604;
        spec.ColorTo = error ? 9013730 : 4049618;
        spec.Icon = error ? TNotifyIcon::Error : TNotifyIcon::Warning;
    } else {
        spec.ButtonColours = type == atAnnouncement;
        spec.Icon = TNotifyIcon::Picture;
    }
}

} // namespace

TNotifyManager::TNotifyManager(QObject *parent) : QObject(parent)
{
    Timer.setInterval(100);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, [this] { ShowLastNotify(1); });
}

TNotifyManager::~TNotifyManager()
{
    FClosingAll = true;
    const std::vector<Shown> shown = std::move(FShown);
    for (const Shown &s : shown)
        UiPort().CloseNotifyPopup(s.popup);
}

QString TNotifyManager::SenderName(const QString &Sender)
{
    if (!Sender.startsWith(QLatin1Char('"')))
        return Sender;
    const QString rest = Sender.mid(1);
    const int quote = rest.indexOf(QLatin1Char('"'));
    return quote < 0 ? rest : rest.left(quote);
}

QString TNotifyManager::Header(const QString &Sender, const QString &Subject, DateTime Created)
{
    const QString sender = SenderName(Sender);
    QString h;
    if (!sender.isEmpty())
        h += QStringLiteral("От: ") + sender;
    if (!Subject.isEmpty() && sender.isEmpty())
        h += QStringLiteral("Тема:") + Subject;
    h += QStringLiteral(" <") + DateTimeToStr(Created) + QLatin1Char('>');
    if (!Subject.isEmpty() && !sender.isEmpty())
        h += QStringLiteral("\rТема:") + Subject;
    return h;
}

std::vector<qint64> TNotifyManager::ShownIDs() const
{
    std::vector<qint64> ids;
    for (const Shown &s : FShown)
        ids.push_back(s.id);
    return ids;
}

void TNotifyManager::ShowLastNotify(int NumberOfNotifies)
{
    while (int(FShown.size()) < NumberOfNotifies) {
        const QString sql = QString::fromLatin1(UnreadSQL).arg(
            GetAppIniFile()->ShowNotifyOnlyErrors() ? QString::fromLatin1(OnlyErrorsFilter) : QString());
        Variant rows;
        fb::RunOnDatabase(notifyDatabase(), false, [&](fb::Transaction *tr) {
            rows = fb::QueryValues2D(tr, sql, {Variant(qint64(FShown.size()) + NumberOfNotifies)});
        });
        if (rows.isNullOrEmpty())
            return;
        int row = -1;
        for (int r = 0; r <= rows.highBound(2) && row < 0; ++r) {
            const qint64 id = rows.at(0, r).toInt64();
            if (std::none_of(FShown.begin(), FShown.end(), [id](const Shown &s) { return s.id == id; }))
                row = r;
        }
        if (row < 0)
            return;
        NotifyPopupSpec spec;
        spec.Id = rows.at(0, row).toInt64();
        spec.Text = rows.at(1, row).toString();
        spec.Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        spec.Header = Header(rows.at(2, row).toString(), rows.at(3, row).toString(), rows.at(4, row).toDouble());
        setLook(spec, int(rows.at(5, row).toInt64()));
        spec.MenuItem = CloseAllItem;
        spec.OnMenuItem = [this] { CloseAll(); };
        const qint64 id = spec.Id;
        spec.OnClose = [this, id] { popupClosed(id); };
        const HintHandle popup = UiPort().ShowNotifyPopup(spec);
        if (popup == 0)
            return; // a port that shows nothing
        FShown.push_back({id, popup});
    }
}

void TNotifyManager::popupClosed(qint64 id)
{
    if (FClosingAll)
        return;
    FShown.erase(std::remove_if(FShown.begin(), FShown.end(), [id](const Shown &s) { return s.id == id; }), FShown.end());
    MarkNotifyAsRead(id);
    Timer.start();
}

void TNotifyManager::MarkNotifyAsRead(qint64 ID)
{
    fb::RunOnDatabase(notifyDatabase(), true, [&](fb::Transaction *tr) {
        fb::QueryValue(tr, QString::fromLatin1(MarkReadSQL), {Variant::fromDateTime(dt::Now()), Variant(ID)});
    });
}

void TNotifyManager::CloseAll()
{
    fb::RunOnDatabase(notifyDatabase(), true,
                      [&](fb::Transaction *tr) { fb::QueryValue(tr, QString::fromLatin1(CloseAllSQL), {}); });
    FClosingAll = true;
    const std::vector<Shown> shown = std::move(FShown);
    FShown.clear();
    for (const Shown &s : shown)
        UiPort().CloseNotifyPopup(s.popup);
    FClosingAll = false;
}

TNotifyManager *GetNotifyManager()
{
    if (!notifyManager())
        notifyManager() = std::make_unique<TNotifyManager>();
    return notifyManager().get();
}

void FreeNotifyManager() { notifyManager().reset(); }
