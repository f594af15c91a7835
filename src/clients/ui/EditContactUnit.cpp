/*
 * Builds two modal-style dialogs, one that edits a contact and one that edits the text of a done
 * mark. The caller passes a TContactValues to SetValues, lets the user work and reads the result
 * back with Values. While SetValues runs, FShowing silences the change handlers, so loading a
 * record does not look like user input. The OK button goes through the overridden accept, which
 * may refuse the date. The "close old" tick is written to the settings when the form is destroyed
 * after an accepted copy.
 */
#include "EditContactUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "CustomIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DateEdit.h"
#include "RefCardForm.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"
#include "zvComboEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kCloseOldKey = QStringLiteral("closeold");

// "Принять" and "Отмена" (and more) at the bottom.
QHBoxLayout *ContactButtons(QDialog *d, QVBoxLayout *main, QPushButton *&ok, QPushButton *&cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ok = new QPushButton(QStringLiteral("Принять"), d);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Отмена"), d);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    main->addLayout(row);
    // accept is virtual, so for TEditContactForm this click reaches its override with the date
    // check, although the base method is named here.
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // The row is returned so that a caller can put more buttons into it, as the done-mark dialog
    // does.
    return row;
}

QPlainTextEdit *OneLineMemo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    // The text is kept on one line: line breaks typed or pasted are replaced by blanks.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] {
        // setPlainText fires textChanged again, but the second pass finds no line break and stops
        // there. For example, "a\nb" becomes "a b" after one nested call. Replacing the text puts
        // the cursor at the start, hence the move to the end.
        const QString t = m->toPlainText();
        if (t.contains(QLatin1Char('\n'))) {
            QString one = t;
            one.replace(QLatin1Char('\n'), QLatin1Char(' '));
            m->setPlainText(one);
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

} // namespace

TEditContactForm::TEditContactForm(QWidget *parent, bool Copying) : QDialog(parent), FCopying(Copying)
{
    setWindowTitle(QStringLiteral("Контакт"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    auto *when = new QHBoxLayout;
    EditDateDoc = new DateEdit(this);
    EditDateDoc->setObjectName(QStringLiteral("EditDateDoc"));
    CheckTimeDoc = new QCheckBox(this);
    CheckTimeDoc->setObjectName(QStringLiteral("CheckTimeDoc"));
    EditTimeDoc = new QTimeEdit(this);
    EditTimeDoc->setObjectName(QStringLiteral("EditTimeDoc"));
    EditTimeDoc->setDisplayFormat(QStringLiteral("HH:mm"));
    when->addWidget(EditDateDoc);
    when->addWidget(CheckTimeDoc);
    when->addWidget(EditTimeDoc);
    when->addStretch(1);
    f->addRow(QStringLiteral("дата/время"), when);
    auto combo = [&](TzvComboEdit *&e, const char *name, const QString &caption) {
        e = new TzvComboEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        f->addRow(caption, e);
    };
    combo(EditOrg, "EditOrg", QStringLiteral("клиент"));
    MemoPhones = new QPlainTextEdit(this);
    MemoPhones->setObjectName(QStringLiteral("MemoPhones"));
    MemoPhones->setReadOnly(true);
    MemoPhones->setMaximumHeight(60);
    f->addRow(QStringLiteral("телефоны"), MemoPhones);
    combo(EditManager, "EditManager", QStringLiteral("менеджер"));
    combo(EditContactType, "EditContactType", QStringLiteral("тип контакта"));
    EditInfo = OneLineMemo(this, "EditInfo");
    f->addRow(QStringLiteral("информация"), EditInfo);
    CheckCloseOld = new QCheckBox(QStringLiteral("Закрыть старый"), this);
    CheckCloseOld->setObjectName(QStringLiteral("CheckCloseOld"));
    CheckCloseOld->setToolTip(QStringLiteral("Пометить старый контакт как выполненный с пометкой [Перенос]"));
    CheckCloseOld->setVisible(Copying);
    // The section name is the class name from the meta object. Inside the constructor and the
    // destructor that is TEditContactForm itself, so both use the same key.
    CheckCloseOld->setChecked(GetAppIniFile()->ReadBool(QString::fromLatin1(metaObject()->className()), kCloseOldKey, false));
    main->addWidget(CheckCloseOld);
    ContactButtons(this, main, ButtonOk, ButtonCancel);

    connect(EditTimeDoc, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
        // Picking a time other than 00:00 ticks the box for the user. Going back to 00:00 leaves
        // the tick alone, because midnight can also be a real time.
        if (!FShowing && t != QTime(0, 0))
            CheckTimeDoc->setChecked(true);
    });
    BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>(), QString(), [this](QObject *) { orgChanged(); });
    BindComboEditToElement(EditManager, RefElementClass<tp2RefElementManagers>());
    BindComboEditToElement(EditContactType, RefElementClass<tp2RefElementContactTypes>());
    EditDateDoc->SetDate(dt::DateOf(dt::Date()));
}

TEditContactForm::~TEditContactForm()
{
    // Without copying the box is hidden, so its state is not a choice of the user and must not
    // overwrite the stored one. A cancelled copy changes nothing either.
    if (FCopying && result() == QDialog::Accepted)
        GetAppIniFile()->WriteBool(QString::fromLatin1(metaObject()->className()), kCloseOldKey, CheckCloseOld->isChecked());
}

void TEditContactForm::orgChanged()
{
    // While SetValues fills the form, the record's own manager must not be replaced by the
    // client's manager.
    if (FShowing)
        return;
    const TContactsJournal::TClientInfo info = TContactsJournal::ClientInfo(BoundID(EditOrg));
    // A client without a manager keeps whatever manager is already chosen, while the telephones
    // below are replaced in either case.
    if (info.ManagerID != 0)
        SetBoundID(EditManager, info.ManagerID);
    MemoPhones->setPlainText(info.Phones);
}

void TEditContactForm::SetValues(const TContactValues &Values)
{
    FShowing = true;
    // A date of 0 means that none is set, and today is shown instead.
    EditDateDoc->SetDate(Values.DateDoc != 0 ? Values.DateDoc : dt::DateOf(dt::Date()));
    const double t = Values.HasTime ? Values.TimeDoc - std::floor(Values.TimeDoc) : 0.0;
    // The time is a fraction of a day: 0.75 gives 64800000 ms, that is 18:00. A fraction just
    // below 1 can round up to 86400000, which is no valid time of day; the remainder turns it into
    // 00:00.
    EditTimeDoc->setTime(QTime::fromMSecsSinceStartOfDay(int(std::lround(t * 86400000.0)) % 86400000));
    // The tick is taken from the record, because the time handler is silent here and would not
    // tick the box for a contact at exactly 00:00.
    CheckTimeDoc->setChecked(Values.HasTime);
    SetBoundID(EditOrg, Values.OrgID);
    SetBoundID(EditManager, Values.ManagerID);
    SetBoundID(EditContactType, Values.ContactTypeID);
    EditInfo->setPlainText(Values.Info);
    MemoPhones->setPlainText(TContactsJournal::ClientInfo(Values.OrgID).Phones);
    FShowing = false;
}

TContactValues TEditContactForm::Values() const
{
    TContactValues v;
    v.DateDoc = EditDateDoc->Date();
    v.HasTime = CheckTimeDoc->isChecked();
    // The reverse of SetValues: 18:00 is 64800000 ms and gives 0.75. The fraction is filled in
    // even when HasTime is false, so readers must look at HasTime first.
    v.TimeDoc = EditTimeDoc->time().msecsSinceStartOfDay() / 86400000.0;
    v.OrgID = BoundID(EditOrg);
    v.ManagerID = BoundID(EditManager);
    v.ContactTypeID = BoundID(EditContactType);
    v.Info = EditInfo->toPlainText();
    return v;
}

void TEditContactForm::accept()
{
    // When the check refuses, the base method is not called, so the dialog stays open with the
    // input intact and the result is not Accepted.
    if (DM()->RefLookups().Reasons.CheckMinDateDocsEdit(EditDateDoc->Date(), true))
        QDialog::accept();
}

TEditContactCheckForm::TEditContactCheckForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Отметка о выполнении контакта"));
    auto *main = new QVBoxLayout(this);
    EditInfo = OneLineMemo(this, "EditInfo");
    main->addWidget(EditInfo);
    QHBoxLayout *row = ContactButtons(this, main, ButtonOk, ButtonCancel);
    ButtonRemove = new QPushButton(QStringLiteral("Удалить отметку"), this);
    ButtonRemove->setObjectName(QStringLiteral("ButtonRemove"));
    // Position 0 is before the stretch, which keeps this button at the left edge, away from the
    // other two.
    row->insertWidget(0, ButtonRemove);
    // done closes the dialog with its own code, 2, which differs from Accepted (1) and Rejected
    // (0), so the caller can tell the three outcomes apart.
    connect(ButtonRemove, &QPushButton::clicked, this, [this] { done(ResultRemoveMark); });
}
