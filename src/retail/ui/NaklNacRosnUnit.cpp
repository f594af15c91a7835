/*
 * Builds and runs the modal window in which the cashier sets a discount percent and the rounding.
 * The values of one receipt come in through SetParams, are edited in the controls and go back
 * through GetParams only when the window is accepted. Apart from that path, the destructor writes
 * everything but the percent to the local settings, whichever way the window was closed. A spin
 * box subclass decides which texts may be typed, and two connections in the constructor remove a
 * minus sign. The register function hands the discount code a callback that opens the window.
 */
#include "NaklNacRosnUnit.h"

#include "AppIniFile.h"
#include "CashDiscounts.h"
#include "Rounding.h"
#include "StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QValidator>
#include <cmath>

namespace {
const QString kNaklNacSection = QStringLiteral("TNaklNacRosnForm");

// The percent box: a sign, digits and two decimals after a comma or a point, as typed. The text
// is never rewritten while the cashier types; a negative number becomes its absolute value
// when the typing ends (and at once when it is set from outside the box).
class TNacenSpinBox : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString &text, int &pos) const override
    {
        Q_UNUSED(pos);
        // Up to six digits, then optionally a comma or a point with up to two more: "12,5" passes,
        // "12,345" is refused at the keystroke. Six digits also keep the number below the box's
        // limit of 1000000, which this override does not check itself.
        static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]{0,6}([.,][0-9]{0,2})?$"));
        const QString t = text.trimmed();
        if (!form.match(t).hasMatch())
            return QValidator::Invalid;
        // With signs and separators removed, an empty rest means that no number has been typed
        // yet: "-" or "," is Intermediate and may stay for now, while "-5" leaves "5" and is
        // Acceptable.
        const QString digits = QString(t).remove(QLatin1Char('+')).remove(QLatin1Char('-')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
        return digits.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
    }
    double valueFromText(const QString &text) const override
    {
        QString t = text.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return t.toDouble();
    }
    void fixup(QString &input) const override
    {
        int pos = 0;
        // A lone sign or an empty box turns into the text for zero when the typing ends, instead
        // of staying unfinished.
        if (validate(input, pos) != QValidator::Acceptable)
            input = textFromValue(0);
    }
};
} // namespace

TNaklNacRosnForm::TNaklNacRosnForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NaklNacRosnForm"));
    setWindowTitle(QStringLiteral("  Наценки/скидки"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *grid = new QGridLayout(this);
    EditNacen = new TNacenSpinBox(this);
    EditNacen->setObjectName(QStringLiteral("EditNacen"));
    EditNacen->setDecimals(2);
    // The lower limit has to be negative: with 0 there, setValue(-5) would be clamped to 0 before
    // the handler below could turn it into 5.
    EditNacen->setRange(-1000000, 1000000);
    connect(EditNacen, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // The nested setValue emits valueChanged again, this time with a positive number, so the
        // recursion ends after one step.
        if (v < 0 && !EditNacen->hasFocus())
            EditNacen->setValue(std::fabs(v));
    });
    connect(EditNacen, &QDoubleSpinBox::editingFinished, this, [this] {
        // Enter leaves the focus in the box, so the handler above skips that case and a typed -5
        // becomes 5 only here.
        if (EditNacen->value() < 0)
            EditNacen->setValue(std::fabs(EditNacen->value()));
    });
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto check = [this](const char *name, const char *caption) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    EditRovn = combo("EditRovn");
    EditRovnIsLiveneed = combo("EditRovnIsLiveneed");
    EditRovnUp = check("EditRovnUp", "Округлять вверх");
    EditRovnUpIsLIveneed = check("EditRovnUpIsLIveneed", "Округлять вверх");
    CheckmaxCena = check("CheckmaxCena", "Ограничить по максимальной цене");
    CheckMaxCenaIsLiveneed = check("CheckMaxCenaIsLiveneed", "ЖНВЛС - также от цены реестра");
    grid->addWidget(new QLabel(QStringLiteral("надбавка, \r\nскидка (%)"), this), 0, 0);
    grid->addWidget(EditNacen, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Округлять:"), this), 1, 0);
    grid->addWidget(EditRovn, 1, 1);
    grid->addWidget(EditRovnUp, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Округлять ЖНВЛС:"), this), 2, 0);
    grid->addWidget(EditRovnIsLiveneed, 2, 1);
    grid->addWidget(EditRovnUpIsLIveneed, 2, 2);
    grid->addWidget(CheckmaxCena, 3, 0, 1, 3);
    grid->addWidget(CheckMaxCenaIsLiveneed, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    grid->addLayout(buttons, 5, 0, 1, 3);

    // The stored choices first; then the lists are filled and set to "Без округления", and the
    // receipt's values (SetParams) decide.
    TAppIniFile *app = GetAppIniFile();
    if (app) {
        EditRovnUp->setChecked(app->ReadBool(kNaklNacSection, QStringLiteral("rovnup"), false));
        EditRovnUpIsLIveneed->setChecked(app->ReadBool(kNaklNacSection, QStringLiteral("rovnupisliveneed"), false));
        CheckmaxCena->setChecked(app->ReadBool(kNaklNacSection, QStringLiteral("MaxCena"), false));
        CheckMaxCenaIsLiveneed->setChecked(app->ReadBool(kNaklNacSection, QStringLiteral("MaxCenaIsLiveneed"), false));
    }
    StringList variants;
    GetRoundingMoneyVariants(variants);
    // Both lists get the same variants in the same order, so an index means the same rounding in
    // either of them.
    for (int i = 0; i < variants.Count(); ++i) {
        EditRovn->addItem(variants[i]);
        EditRovnIsLiveneed->addItem(variants[i]);
    }
    EditRovn->setCurrentIndex(0);
    EditRovnIsLiveneed->setCurrentIndex(0);
}

TNaklNacRosnForm::~TNaklNacRosnForm()
{
    // The controls are still alive here, since the base class deletes its children only after this
    // body has run.
    TAppIniFile *app = GetAppIniFile();
    if (!app)
        return;
    app->WriteInteger(kNaklNacSection, QStringLiteral("rovn"), EditRovn->currentIndex());
    app->WriteInteger(kNaklNacSection, QStringLiteral("rovnisliveneed"), EditRovnIsLiveneed->currentIndex());
    app->WriteBool(kNaklNacSection, QStringLiteral("rovnup"), EditRovnUp->isChecked());
    app->WriteBool(kNaklNacSection, QStringLiteral("rovnupisliveneed"), EditRovnUpIsLIveneed->isChecked());
    app->WriteBool(kNaklNacSection, QStringLiteral("MaxCena"), CheckmaxCena->isChecked());
    app->WriteBool(kNaklNacSection, QStringLiteral("MaxCenaIsLiveneed"), CheckMaxCenaIsLiveneed->isChecked());
}

void TNaklNacRosnForm::SetParams(double Nacen, int Rovn, bool RovnUp, int RovnIsLIveneed, bool RovnUpIsLIveneed,
                                 bool CheckMaxCena, bool CheckMaxCenaIsLiveneed)
{
    EditNacen->setValue(std::fabs(Nacen));
    // An index outside the list is pulled to its nearest end: with four variants, 7 becomes 3 and
    // -1 becomes 0. The list must not be empty, because std::clamp needs an upper bound that is
    // not below the lower one.
    EditRovn->setCurrentIndex(std::clamp(Rovn, 0, EditRovn->count() - 1));
    EditRovnUp->setChecked(RovnUp);
    EditRovnIsLiveneed->setCurrentIndex(std::clamp(RovnIsLIveneed, 0, EditRovnIsLiveneed->count() - 1));
    EditRovnUpIsLIveneed->setChecked(RovnUpIsLIveneed);
    CheckmaxCena->setChecked(CheckMaxCena);
    // The parameter hides the member of the same name, hence this->; CheckmaxCena above differs
    // from its parameter by the case of one letter.
    this->CheckMaxCenaIsLiveneed->setChecked(CheckMaxCenaIsLiveneed);
}

void TNaklNacRosnForm::GetParams(double &Nacen, int &Rovn, bool &RovnUp, int &RovnIsLIveneed, bool &RovnUpIsLIveneed,
                                 bool &CheckMaxCena, bool &CheckMaxCenaIsLiveneed) const
{
    Nacen = EditNacen->value();
    Rovn = EditRovn->currentIndex();
    RovnUp = EditRovnUp->isChecked();
    RovnIsLIveneed = EditRovnIsLiveneed->currentIndex();
    RovnUpIsLIveneed = EditRovnUpIsLIveneed->isChecked();
    CheckMaxCena = CheckmaxCena->isChecked();
    CheckMaxCenaIsLiveneed = this->CheckMaxCenaIsLiveneed->isChecked();
}

void RegisterNaklNacRosnDialog()
{
    TCashDiscounts::SetNacenkaDialog([](TCashDiscounts::TNacenParams &p) {
        TNaklNacRosnForm f(QApplication::activeWindow());
        f.SetParams(p.Nacen, p.Rovn, p.RovnUp, p.RovnIsLiveneed, p.RovnUpIsLiveneed, p.CheckMaxCena, p.CheckMaxCenaIsLiveneed);
        // p is written only after acceptance, so a refusal leaves the caller's values as they
        // were.
        if (f.exec() != QDialog::Accepted)
            return false;
        f.GetParams(p.Nacen, p.Rovn, p.RovnUp, p.RovnIsLiveneed, p.RovnUpIsLiveneed, p.CheckMaxCena, p.CheckMaxCenaIsLiveneed);
        return true;
    });
}
