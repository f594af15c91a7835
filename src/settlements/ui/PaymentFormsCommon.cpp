/*
 * Converts between bound fields, texts, colours and money for the payment windows, and runs their
 * queries on a thread. StartPaymentQuery locks the owner's controls and unlocks them before onEnd,
 * where the windows ask PaymentQueryShown whether there are rows to show. A window must call
 * StopPaymentQuery before its target dataset is destroyed.
 */
#include "PaymentFormsCommon.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DBThread.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"
#include "ComboeditClassHelper.h"
#include "Formatting.h"
#include "InterfaceUserProgram.h"
#include "RefElement.h"
#include "zvRefElementUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

qint64 ComboID(TzvComboEdit *edit)
{
    auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false));
    if (!e)
        return 0;
    // An empty or non-numeric ID gives 0, the same result as a field with no element. SetComboID
    // writes 0 as an empty text, so the two agree.
    bool ok = false;
    const qint64 id = e->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void SetComboID(TzvComboEdit *edit, qint64 id)
{
    if (auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false)))
        e->SetID(id ? QString::number(id) : QString());
}

QString MoneyText(Currency value) { return FormatCurr(QStringLiteral(",0.00"), value); }

Currency ParseMoney(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QChar(0xA0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return Currency();
    // The sign is taken off first: in "-0,50" the whole part is 0 and could not carry it.
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // Pads or cuts to four digits, since the raw value counts ten-thousandths. "1 234,5" gives
    // 1234 and "5000", so 1234.5; "0,12345" keeps 1234 and is cut, not rounded. No floating point
    // is involved.
    frac = (frac + QStringLiteral("0000")).left(4);
    bool ok1 = true, ok2 = true;
    const qint64 w = whole.isEmpty() ? 0 : whole.toLongLong(&ok1);
    const qint64 f = frac.toLongLong(&ok2);
    if (!ok1 || !ok2)
        return Currency();
    const Currency c = Currency::fromInt(w) + Currency::fromRaw(f);
    return negative ? -c : c;
}

bool HasPayRight()
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(QStringLiteral("MONEYS:PAY"));
}

quint32 IniColorValue(const QString &key, quint32 def)
{
    return quint32(GetAppIniFile()->ReadInteger(QStringLiteral("common"), key, int(def)));
}

QColor IniColor(const QString &key, quint32 def)
{
    const quint32 v = IniColorValue(key, def);
    // The lowest byte is red: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TDBThread *StartPaymentQuery(QWidget *owner, MemDataSet *target, const QString &waitText, const QString &sql, const QStringList &names,
                             const std::vector<Variant> &params, const QString &errorHeader, std::function<void(TDBThread *)> onEnd,
                             TDBThread *prepared)
{
    TDBThread *th = prepared;
    // Guarded, because the wait window may be freed along with the thread; the cleanup below then
    // deletes null.
    QPointer<TMyWait> wait;
    try {
        if (!th)
            th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        EnableChildControls(owner, emRememberDisable, true);
        target->Close();
        th->SetReturnData(target);
        wait = new TMyWaitOpening(waitText, owner, owner, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->SQLText = sql;
        // Pairs by position and stops at the shorter list.
        for (int i = 0; i < names.size() && size_t(i) < params.size(); ++i)
            th->SetParam(names[i], params[size_t(i)]);
        QPointer<QWidget> self(owner);
        th->OnTerminate = [self, onEnd](TDBThread *t) {
            if (!self)
                return;
            // Controls are restored before onEnd, so states that onEnd sets are not overwritten.
            EnableChildControls(self.data(), emRestore, true);
            onEnd(t);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QString::fromLatin1(owner->metaObject()->className()));
        th->start();
        return th;
    } catch (const Exception &e) {
        CreateHintE(e.message(), errorHeader);
        // Also deletes a prepared thread, so the caller must not use it after a null result.
        delete th;
        delete wait.data();
        EnableChildControls(owner, emRestore, true);
        return nullptr;
    }
}

bool PaymentQueryShown(TDBThread *thread, MemDataSet *target)
{
    return !thread->Terminated() && thread->ExceptionMessage().isEmpty() && target->Active();
}

void StopPaymentQuery(TDBThread *thread)
{
    if (!thread)
        return;
    // Terminate asks the thread to stop and wait blocks until it has. Only then are the target and
    // handler removed, so nothing later reaches the closing window.
    thread->Terminate();
    thread->wait();
    thread->SetReturnData(nullptr);
    thread->OnTerminate = nullptr;
}

void WaitPaymentQuery(const std::function<bool()> &running)
{
    WaitProcessingEvents(running);
}
