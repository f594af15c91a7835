/*
 * Edits a coupon type: SetType spreads a record over the fields and Type collects them into a new
 * one. The first day, the number of days and the last day depend on each other, so a change in one
 * of them goes through CheckLastDays, which rewrites the others. FChecking is the shared guard
 * that keeps those rewrites, and the loading in SetType, from starting further recalculations. The
 * accept button passes the collected record to DiscountCouponTypeAcceptWarning and closes the
 * dialog only when no warning comes back.
 */
#include "EditDiscountCouponTypesUnit.h"

#include "DateEdit.h"
#include "DiscountBookForms.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TEditDiscountCouponTypesForm::TEditDiscountCouponTypesForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Редактирование типовых купонов на скидки"));
    auto *main = new QVBoxLayout(this);
    auto *issue = new QGroupBox(QStringLiteral("Условия выдачи купона: "), this);
    auto *f = new QFormLayout(issue);
    EditStorage = AddBookRef(issue, f, "EditStorage", QStringLiteral("-склад (если не указано, то для всех)"),
                             RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    // Creates a named line edit and adds it to the given form under its caption; the object name
    // is the same as the member it is assigned to.
    auto line = [&](QFormLayout *into, QWidget *owner, const char *name, const QString &caption) {
        auto *e = new QLineEdit(owner);
        e->setObjectName(QString::fromLatin1(name));
        into->addRow(caption, e);
        return e;
    };
    EditReasons = line(f, issue, "EditReasons", QStringLiteral("-коды оснований (через ; или ,)"));
    EditReasonsExclude = line(f, issue, "EditReasonsExclude", QStringLiteral("-коды исключенных оснований (через ; или ,)"));
    auto *period = new QHBoxLayout;
    // With no form passed, the two date fields are placed by hand into one shared row below.
    EditDateStart = AddBookDate(issue, nullptr, "EditDateStart", QString());
    EditDateEnd = AddBookDate(issue, nullptr, "EditDateEnd", QString());
    period->addWidget(EditDateStart);
    period->addWidget(EditDateEnd);
    f->addRow(QStringLiteral("-период раздачи купонов\r\n(отсутствие дат снимает ограничения)"), period);
    EditMinSummary = AddBookNumber(issue, f, "EditMinSummary", QStringLiteral("-минимальный размер чека \r\n для генерации купона"), 2);
    main->addWidget(issue);

    auto *params = new QGroupBox(QStringLiteral("Параметры купона: "), this);
    auto *pf = new QFormLayout(params);
    EditMinSummaryUse = AddBookNumber(params, pf, "EditMinSummaryUse", QStringLiteral("-минимальный размер чека \r\n для использования купона"), 2);
    EditPercent = AddBookNumber(params, pf, "EditPercent", QStringLiteral("-размер скидки в процентах"), 3);
    EditSummary = AddBookNumber(params, pf, "EditSummary", QStringLiteral("-размер скидки в абсолютных величинах (руб.)"), 2);
    EditFirstDay = AddBookDate(params, pf, "EditFirstDay", QStringLiteral("-начальная дата реализации купона"));
    auto *days = new QHBoxLayout;
    EditDays = new QSpinBox(params);
    EditDays->setObjectName(QStringLiteral("EditDays"));
    // Negative day counts can be entered. The spin box cuts off values beyond these limits,
    // including those set from code.
    EditDays->setRange(-100000, 100000);
    EditLastDay = AddBookDate(params, nullptr, "EditLastDay", QString());
    days->addWidget(EditDays);
    days->addWidget(new QLabel(QStringLiteral("="), params));
    days->addWidget(EditLastDay);
    pf->addRow(QStringLiteral("-срок действия в днях"), days);
    main->addWidget(params);

    auto *info = new QGroupBox(QStringLiteral("Информация о купоне:"), this);
    auto *il = new QVBoxLayout(info);
    EditComments = new QPlainTextEdit(info);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    il->addWidget(EditComments);
    main->addWidget(info);
    CheckDisabled = new QCheckBox(QStringLiteral("Отключено"), this);
    CheckDisabled->setObjectName(QStringLiteral("CheckDisabled"));
    main->addWidget(CheckDisabled);
    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, main);
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        // The check works on the values as they stand in the fields now. A warning leaves the
        // dialog open with the input untouched.
        const QString warning = DiscountCouponTypeAcceptWarning(Type());
        if (!warning.isEmpty()) {
            CreateHintW(warning);
            return;
        }
        accept();
    });
    // The three handlers differ only in the field they name as changed, which tells the
    // calculation what the user has just edited. They are connected last, when all three fields
    // exist.
    connect(EditDays, &QSpinBox::valueChanged, this, [this] { CheckLastDays(TCouponDaysChange::Days); });
    connect(EditFirstDay, &QDateEdit::dateChanged, this, [this] { CheckLastDays(TCouponDaysChange::FirstDay); });
    connect(EditLastDay, &QDateEdit::dateChanged, this, [this] { CheckLastDays(TCouponDaysChange::LastDay); });
}

// Passes the three current values and the changed field to the free function of the same name and
// writes its answer back. The leading :: is required there, since the member would otherwise hide
// the free function.
void TEditDiscountCouponTypesForm::CheckLastDays(TCouponDaysChange Changed)
{
    // Setting a field below emits its change signal at once and comes back into this method. For
    // example, after an edit of the days a new last day would be reported as if the user had typed
    // it, and the calculation would run again from the wrong side.
    if (FChecking)
        return;
    FChecking = true;
    const TCouponDays r = ::CheckLastDays(EditFirstDay->Date(), EditDays->value(), EditLastDay->Date(), Changed);
    // Only fields that really differ are written, so the one being typed in is not disturbed when
    // its value is accepted as it is.
    if (r.FirstDay != EditFirstDay->Date())
        EditFirstDay->SetDate(r.FirstDay);
    if (r.Days != EditDays->value())
        EditDays->setValue(r.Days);
    if (r.LastDay != EditLastDay->Date())
        EditLastDay->SetDate(r.LastDay);
    FChecking = false;
    // Shown after the fields agree again and the guard is released, so the hint describes the
    // final state and later edits are handled normally.
    if (!r.Warning.isEmpty())
        CreateHintW(r.Warning, QStringLiteral("Внимание"), 5);
}

// Loads a record in two steps: first all stored fields with the recalculation held back, then one
// recalculation for the last day, which is not taken from the record.
void TEditDiscountCouponTypesForm::SetType(const TDiscountCouponType &Type)
{
    // Without the guard, setting the first day would trigger a calculation with the day count of
    // the previous record still in its field.
    FChecking = true;
    SetBookRefID(EditStorage, Type.IDStorage);
    EditReasons->setText(Type.DocReasonList);
    EditReasonsExclude->setText(Type.DocReasonListExclude);
    EditDateStart->SetDate(Type.DateStart);
    EditDateEnd->SetDate(Type.DateEnd);
    EditMinSummary->setValue(Type.MinSummary.toDouble());
    EditMinSummaryUse->setValue(Type.MinSummaryUse.toDouble());
    EditPercent->setValue(Type.DiscountPercent);
    EditSummary->setValue(Type.DiscountSummary.toDouble());
    EditFirstDay->SetDate(Type.ActiveFirstDay);
    EditDays->setValue(Type.ActiveDays);
    EditComments->setPlainText(Type.Comments);
    CheckDisabled->setChecked(Type.IsDisabled);
    FChecking = false;
    // Once after loading, as if the first day had changed.
    CheckLastDays(TCouponDaysChange::FirstDay);
}

TDiscountCouponType TEditDiscountCouponTypesForm::Type() const
{
    TDiscountCouponType t;
    t.IDStorage = BookRefID(EditStorage);
    t.DocReasonList = EditReasons->text();
    t.DocReasonListExclude = EditReasonsExclude->text();
    t.DateStart = EditDateStart->Date();
    t.DateEnd = EditDateEnd->Date();
    t.MinSummary = Currency::fromDouble(EditMinSummary->value());
    t.MinSummaryUse = Currency::fromDouble(EditMinSummaryUse->value());
    t.DiscountPercent = EditPercent->value();
    t.DiscountSummary = Currency::fromDouble(EditSummary->value());
    t.ActiveFirstDay = EditFirstDay->Date();
    t.ActiveDays = EditDays->value();
    t.Comments = EditComments->toPlainText();
    t.IsDisabled = CheckDisabled->isChecked();
    return t;
}
