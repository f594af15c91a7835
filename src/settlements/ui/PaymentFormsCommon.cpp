#include "PaymentFormsCommon.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "Formatting.h"
#include "InterfaceUserProgram.h"
#include "RefElement.h"
#include "zvRefElementUnit.h"

qint64 ComboID(TzvComboEdit *edit)
{
    auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false));
    if (!e)
        return 0;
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
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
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
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
