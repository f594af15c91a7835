/*
 * Edits one barcode discount and saves it. SaveDiscountByBarcodeDialog drives the whole cycle: it
 * loads an existing row into the form, runs the dialog, checks the values and either reopens the
 * dialog after an error or saves and returns the row's ID. The percents travel as text between the
 * form and the record, so an empty field becomes an absent value and not 0. A scanned barcode
 * replaces the text of the barcode field at any time while the form receives scans.
 */
#include "EditDiscountsByBarcodesUnit.h"

#include "DateEdit.h"
#include "DiscountBookForms.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ScannerReceiver.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::optional<double> percentText(const QLineEdit *e)
{
    QString t = e->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return t.isEmpty() || !ok ? std::nullopt : std::optional<double>(v);
}
// The counterpart of percentText: an absent value becomes empty text, which reads back as absent.
QString percentShown(const std::optional<double> &v) { return v ? FormatFloat(QStringLiteral("0.00"), *v) : QString(); }

} // namespace

TEditRosnDiscountsByBarcodesForm::TEditRosnDiscountsByBarcodesForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Редактор надбавок/скидок"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    EditBarcode = new QLineEdit(this);
    EditBarcode->setObjectName(QStringLiteral("EditBarcode"));
    f->addRow(QStringLiteral("- штрихкод"), EditBarcode);
    EditStorage = AddBookRef(this, f, "EditStorage", QStringLiteral("- склад"), RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    auto percent = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Up to two decimals, with negative values allowed because a discount is entered with a
        // minus sign.
        auto *v = new QDoubleValidator(-100000, 100000, 2, e);
        // The default scientific notation would also let exponents such as "1e3" be typed.
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
        return e;
    };
    // Puts two percent fields into one row; the second one stands behind the "ЖНВЛС" label, so the
    // order of the arguments decides which value is entered where.
    auto pair = [&](const QString &caption, QLineEdit *a, QLineEdit *b) {
        auto *row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(new QLabel(QStringLiteral("- % для \r\nЖНВЛС"), this));
        row->addWidget(b);
        f->addRow(caption, row);
    };
    EditPercent = percent("EditPercent");
    EditPercentLive = percent("EditPercentLive");
    EditPercentMg = percent("EditPercentMg");
    EditPercentMgLive = percent("EditPercentMgLive");
    pair(QStringLiteral("- надбавка (+) \r\n/ скидка (-)"), EditPercent, EditPercentLive);
    pair(QStringLiteral("- % от наценки"), EditPercentMg, EditPercentMgLive);
    auto *period = new QHBoxLayout;
    EditDateFrom = AddBookDate(this, nullptr, "EditDateFrom", QString());
    EditDateTo = AddBookDate(this, nullptr, "EditDateTo", QString());
    period->addWidget(EditDateFrom);
    period->addWidget(EditDateTo);
    f->addRow(QStringLiteral("- период \r\nдействия"), period);
    CheckEnabled = new QCheckBox(QStringLiteral("Код активен"), this);
    CheckEnabled->setObjectName(QStringLiteral("CheckEnabled"));
    // Matters for a new row, which never passes through SetValue and so starts out active.
    CheckEnabled->setChecked(true);
    main->addWidget(CheckEnabled);
    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, main);
    // Accepts without any check of its own; SaveDiscountByBarcodeDialog checks the values after
    // exec() has returned.
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    FScanner = new ScannerReceiver(this);
    // The code arrives by non-const reference, so clearing it empties the sender's string as well.
    // The text must be copied into the field before that.
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        EditBarcode->setText(code);
        code.clear();
    });
}

// Overwrites every field, so nothing of an earlier value remains; absent percents clear their
// fields.
void TEditRosnDiscountsByBarcodesForm::SetValue(const TDiscountByBarcode &Value)
{
    EditBarcode->setText(Value.Barcode);
    SetBookRefID(EditStorage, Value.IDStorage);
    EditPercent->setText(percentShown(Value.Percent));
    EditPercentLive->setText(percentShown(Value.PercentIsLiveNeed));
    EditPercentMg->setText(percentShown(Value.PercentMg));
    EditPercentMgLive->setText(percentShown(Value.PercentMgIsLiveNeed));
    EditDateFrom->SetDate(Value.DateFrom);
    EditDateTo->SetDate(Value.DateTo);
    CheckEnabled->setChecked(Value.IsEnabled);
}

TDiscountByBarcode TEditRosnDiscountsByBarcodesForm::Value() const
{
    TDiscountByBarcode v;
    v.Barcode = EditBarcode->text();
    v.IDStorage = BookRefID(EditStorage);
    v.Percent = percentText(EditPercent);
    v.PercentIsLiveNeed = percentText(EditPercentLive);
    v.PercentMg = percentText(EditPercentMg);
    v.PercentMgIsLiveNeed = percentText(EditPercentMgLive);
    v.DateFrom = EditDateFrom->Date();
    v.DateTo = EditDateTo->Date();
    v.IsEnabled = CheckEnabled->isChecked();
    return v;
}

// The form object outlives each round of the loop, so after a failed check the dialog reopens with
// everything the user has entered. Exceptions from loading or saving are not caught here and reach
// the caller.
qint64 SaveDiscountByBarcodeDialog(qint64 ID, QWidget *Parent)
{
    TEditRosnDiscountsByBarcodesForm dialog(Parent);
    // For ID 0 nothing is loaded and the form keeps its constructor defaults.
    if (ID != 0)
        dialog.SetValue(LoadDiscountByBarcode(ID));
    while (dialog.exec() == QDialog::Accepted) {
        // The ID goes along with the values, so the check knows which row is being edited, or that
        // it is a new one.
        const QString error = CheckDiscountByBarcode(ID, dialog.Value());
        if (!error.isEmpty()) {
            CreateHintE(error);
            continue;
        }
        return SaveDiscountByBarcode(ID, dialog.Value());
    }
    // Reached only when the dialog is closed without being accepted; nothing has been saved then.
    return 0;
}
