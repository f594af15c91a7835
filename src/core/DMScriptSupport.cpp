// The data module's notifications: one row of NOTIFY_LOGS for every workstation.
#include "DM.h"

namespace {
const char *const NotifySQL =
    "insert into notify_logs(id_mail_messages, notify_log_type,msg,sender,subject) "
    "values (:id_mail_messages,:notify_log_type,:msg, :sender, :subject)";

Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
} // namespace

void TDM::CreateNotify(const QString &Msg, const QString &Sender, TNotifyLogTypes NOtifyLogType, const QString &Subject,
                       qint64 IDMessage)
{
    try {
        ExecSQL(QString::fromLatin1(NotifySQL),
                {IDMessage == 0 ? Variant::null() : Variant(IDMessage), Variant(int(NOtifyLogType)), Variant(Msg),
                 textOrNull(Sender), textOrNull(Subject)});
    } catch (...) {
        // a notification never breaks its caller
    }
}
