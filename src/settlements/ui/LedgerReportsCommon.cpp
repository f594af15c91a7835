/*
 * Backs the ledger report windows with stored IDs, rights checks, money labels and the link to the
 * account card. The picker and code edit bound here update each other, and a file-level flag keeps
 * one direction from triggering the other.
 */
#include "LedgerReportsCommon.h"

#include "AccMovementUnit.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DMQueries.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "LedgerBooks.h"
#include "RefCardForm.h"
#include "zvComboEdit.h"
#include "zvControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Set while the code edit clears the picker, so that the picker's notification is skipped.
bool gQuietGroup = false;

} // namespace

qint64 ReadLedgerID(const QString &Section, const QString &Key)
{
    // Absent, blank or non-numeric text gives 0, because toLongLong returns 0 when it cannot
    // convert.
    return GetAppIniFile()->ReadString(Section, Key, QStringLiteral("0")).trimmed().toLongLong();
}

void WriteLedgerID(const QString &Section, const QString &Key, qint64 ID) { GetAppIniFile()->WriteString(Section, Key, QString::number(ID)); }

bool LedgerAllowed(const QString &Key) { return UserProgram()->CheckPolicy(Key); }

bool LedgerCheck(const QString &Key)
{
    if (LedgerAllowed(Key))
        return true;
    UserProgram()->ShowWarning();
    return false;
}

QLabel *LedgerMoneyLabel(QWidget *Parent, const char *Name)
{
    auto *l = new QLabel(QStringLiteral("0,00"), Parent);
    l->setObjectName(QLatin1String(Name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    return l;
}

void SetLedgerMoney(QLabel *Label, Currency Value) { Label->setText(FormatCurr(QStringLiteral(",0.00"), Value)); }

QString AccountsGroupCode(qint64 ID)
{
    if (ID == 0)
        return QString();
    // Normalised, so that it can be compared with a typed code passed through the same NormCode.
    return TAccountsChart::NormCode(DMQueryValue(QStringLiteral("select code from accounts_groups where id = :id"), {Variant(ID)}).toString());
}

void BindAccountsGroupFilter(TzvComboEdit *Group, QLineEdit *Code)
{
    QPointer<QLineEdit> code(Code);
    QPointer<TzvComboEdit> group(Group);
    // The QPointers turn null once a widget is destroyed, so a late notification stops here.
    BindComboEditToElement(Group, RefElementClass<tp2RefElementAccountsGroups>(), QString(), [code, group](QObject *) {
        if (gQuietGroup || !code || !group)
            return;
        code->setText(AccountsGroupCode(BoundID(group)));
    });
    // textEdited fires on typing only, so the setText above does not come back through this
    // handler.
    QObject::connect(Code, &QLineEdit::textEdited, Code, [code, group] {
        const qint64 id = BoundID(group);
        if (id != 0 && AccountsGroupCode(id) != TAccountsChart::NormCode(code->text())) {
            // Without the flag, clearing the choice would call the picker's handler, which would
            // replace the half-typed code with the empty code of ID 0.
            gQuietGroup = true;
            SetBoundID(group, 0);
            gQuietGroup = false;
        }
    });
}

void OpenAccountCard(const TAccMovementInput &Input, QWidget *Owner)
{
    QWidget *w = CreateFormWithWaitCursor([](QWidget *) { return new TAccMovementForm; }, Owner, false);
    auto *card = qobject_cast<TAccMovementForm *>(w);
    if (!card)
        return;
    // The filters go in before Open, which runs the card with them.
    card->SetFilters(Input);
    card->show();
    card->Open();
}
