/*
 * Edits the page and print properties of the report held by the layout editor in ThRepEdit, which
 * must be set before the dialog is shown. Showing it copies the report into the controls through
 * FillControls, and OK copies them back through save(), which then calls OnSaved. Output bin and
 * duplex take another path: their handlers write to the report as soon as the user changes them,
 * and save() leaves them out. FFilling keeps those handlers quiet while the controls are being
 * filled.
 */
#include "EditFormUnit.h"

#include "LayoutEditSession.h"
#include "zvMessageUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The position is the number stored as OutputBin, from 0 for "First" to 13 for "Last". Inserting
// or sorting entries would change the meaning of stored reports.
const QStringList kBins = {"First", "Upper", "Lower", "Middle", "manual", "Envelope", "Envmanual", "AUTO",
                           "Tractor", "SmallFormat", "LargeFormat", "LargeCapacity", "Cassete", "Last"};
// Here too the position is the stored number: 0 is the default size, A4 is 9 and "Вручную" is 27.
const QStringList kPaperSizes = {"По умолчанию", "Letter", "Letter Small", "Tabloid", "Ledger", "Legal", "Statement",
                                 "Executive", "A3", "A4", "A4Small", "A5", "B4", "B5", "Folio", "Quatro", "qr10x14",
                                 "qr11x17", "Note", "Env9", "Env10", "Env11", "Env12", "Env14", "CSheet", "DSheet",
                                 "ESheet", "Вручную"};

// The wide default range matters because a QSpinBox by itself stops at 99 and would turn a page
// length of 297 into 99. Negative numbers are allowed unless the caller narrows the range.
QSpinBox *propertyNumber(QWidget *parent, const char *name, int min = -1000000, int max = 1000000)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    return s;
}

QCheckBox *propertyCheck(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Callers store the selected index, so the order of the items is part of the data. The first item
// is selected from the start.
QComboBox *propertyList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

// The spin boxes hold whole numbers, while the report's measures may have fractions. Halves round
// away from zero: 12.5 gives 13 and -2.5 gives -3. OK stores the rounded number.
int whole(double v)
{
    return int(std::lround(v));
}

} // namespace

TEditReportPropertiesForm::TEditReportPropertiesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditReportPropertiesForm"));
    setWindowTitle(QStringLiteral("Редактор свойств отчета"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditOutputBin = propertyList(this, "EditOutputBin", kBins);
    form->addRow(QStringLiteral("Двоичный вывод"), EditOutputBin);
    EditDuplex = propertyCheck(this, "EditDuplex", QStringLiteral("Двусторонняя печать (обе стороны листа)"));
    form->addRow(EditDuplex);
    // The minimum is 1, so a report with 0 columns shows 1, and OK stores that.
    EditColumns = propertyNumber(this, "EditColumns", 1, 1000000);
    form->addRow(QStringLiteral("Кол-во колонок"), EditColumns);
    EditColumnSpace = propertyNumber(this, "EditColumnSpace");
    form->addRow(QStringLiteral("Расстояние м/у колонками"), EditColumnSpace);
    // Choosing a size does not fill in length and width; the three are stored independently.
    EditPaperSize = propertyList(this, "EditPaperSize", kPaperSizes);
    form->addRow(QStringLiteral("Тип листа:"), EditPaperSize);
    EditLength = propertyNumber(this, "EditLength");
    form->addRow(QStringLiteral("Длина"), EditLength);
    EditWidth = propertyNumber(this, "EditWidth");
    form->addRow(QStringLiteral("Ширина"), EditWidth);
    // Item 0 is portrait and 1 landscape, stored as the index.
    EditOrientation = propertyList(this, "EditOrientation", {QStringLiteral("Портрет"), QStringLiteral("Ландшафт")});
    form->addRow(EditOrientation);
    v->addLayout(form);

    auto *margins = new QGroupBox(QStringLiteral("Выравнивание"), this);
    auto *mf = new QFormLayout(margins);
    EditTop = propertyNumber(margins, "EditTop");
    EditLeft = propertyNumber(margins, "EditLeft");
    EditRight = propertyNumber(margins, "EditRight");
    EditBottom = propertyNumber(margins, "EditBottom");
    mf->addRow(QStringLiteral("Сверху"), EditTop);
    mf->addRow(QStringLiteral("Слева"), EditLeft);
    mf->addRow(QStringLiteral("Справа"), EditRight);
    mf->addRow(QStringLiteral("Снизу"), EditBottom);
    v->addWidget(margins);

    auto *opts = new QFormLayout;
    EditPrintIfEmpty = propertyCheck(this, "EditPrintIfEmpty", QStringLiteral("Печатать, если пуст"));
    EditRuler = propertyCheck(this, "EditRuler", QStringLiteral("Показать сетку"));
    // The index, 0 for millimetres to 4 for "Native", is stored as Units; changing it does not
    // convert the numbers in the other fields.
    EditUnits = propertyList(this, "EditUnits", {QStringLiteral("Миллиметры"), QStringLiteral("Дюймы"), QStringLiteral("Пикселы"),
                                            QStringLiteral("Символы"), QStringLiteral("Native")});
    EditFirstPageHeader = propertyCheck(this, "EditFirstPageHeader", QStringLiteral("Верхний колонтитул на 1 стр."));
    EditFirstPageHeader->setToolTip(QStringLiteral("Печатать верхний колонтитул на первой странице"));
    EditLastPageFooter = propertyCheck(this, "EditLastPageFooter", QStringLiteral("Нижн. колонтитул на посл.стран."));
    EditLastPageFooter->setToolTip(QStringLiteral("Печатать нижний колонтитул на последней странице отчета"));
    opts->addRow(EditPrintIfEmpty);
    opts->addRow(EditRuler);
    opts->addRow(QStringLiteral("Размерность:"), EditUnits);
    opts->addRow(EditFirstPageHeader);
    opts->addRow(EditLastPageFooter);
    v->addLayout(opts);

    auto *row = new QHBoxLayout;
    BitBtnOk = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnDefault = new QPushButton(QStringLiteral("По умолчанию"), this);
    BitBtnDefault->setObjectName(QStringLiteral("BitBtnDefault"));
    row->addWidget(BitBtnDefault);
    row->addStretch();
    row->addWidget(BitBtnOk);
    row->addWidget(BitBtnCancel);
    v->addLayout(row);

    // accept() comes first, so the dialog is hidden and its accepted signal sent before the report
    // is written. A caller waiting in exec() resumes only after this handler returns, when save()
    // is done.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        accept();
        save();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // When OnDefault returns true the dialog closes through reject(), so save() does not put the
    // old control values into the report. If it returns false or is not set, the dialog stays
    // open.
    connect(BitBtnDefault, &QPushButton::clicked, this, [this] {
        if (OnDefault && OnDefault())
            reject();
    });
    // Connected after the list is filled, so the first item selected during construction does not
    // reach the report. The index is written at once and stays written if the dialog is cancelled.
    connect(EditOutputBin, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FFilling && ThRepEdit)
            ThRepEdit->ThReport()->OutputBin = i;
    });
    // Like the output bin, takes effect without waiting for OK.
    connect(EditDuplex, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling && ThRepEdit)
            ThRepEdit->ThReport()->Duplex = on;
    });
}

// Tests the editor before asking it for the report, since the second test goes through the first
// pointer. A failed test shows a message, so callers just return.
bool TEditReportPropertiesForm::checkEditor()
{
    if (!ThRepEdit) {
        zvMessageError(QStringLiteral("Не указан объект - редактор отчетов"));
        return false;
    }
    if (!ThRepEdit->ThReport()) {
        zvMessageError(QStringLiteral("Не указан объект - отчет"));
        return false;
    }
    return true;
}

// Copies the report into the controls and puts its name in the title. Returns false, with the
// controls untouched, when there is no editor or report.
bool TEditReportPropertiesForm::FillControls()
{
    if (!checkEditor())
        return false;
    const TQuickRep &r = *ThRepEdit->ThReport();
    setWindowTitle(QStringLiteral("Редактор свойств: (") + r.Name + QLatin1Char(')'));
    // Matters for the output bin and duplex, whose handlers would otherwise write to the report
    // while it is being read.
    FFilling = true;
    EditTop->setValue(whole(r.TopMargin));
    EditLeft->setValue(whole(r.LeftMargin));
    EditRight->setValue(whole(r.RightMargin));
    EditBottom->setValue(whole(r.BottomMargin));
    EditColumnSpace->setValue(whole(r.ColumnSpace));
    EditLength->setValue(whole(r.PageLength));
    EditWidth->setValue(whole(r.PageWidth));
    EditColumns->setValue(r.Columns);
    EditPaperSize->setCurrentIndex(r.PaperSize);
    EditRuler->setChecked(r.Ruler);
    EditOrientation->setCurrentIndex(r.Orientation);
    EditUnits->setCurrentIndex(r.Units);
    EditPrintIfEmpty->setChecked(r.PrintIfEmpty);
    EditFirstPageHeader->setChecked(r.FirstPageHeader);
    EditLastPageFooter->setChecked(r.LastPageFooter);
    EditOutputBin->setCurrentIndex(r.OutputBin);
    EditDuplex->setChecked(r.Duplex);
    FFilling = false;
    return true;
}

// Refills on showing, before the base class handles the event, so values left from a cancelled
// session do not reappear. The result is ignored: without a report the dialog still opens, after
// the message.
void TEditReportPropertiesForm::showEvent(QShowEvent *event)
{
    FillControls();
    QDialog::showEvent(event);
}

// Writes the controls into the report. The check is repeated because the dialog can be open
// without a report; OK then shows the message and writes nothing.
void TEditReportPropertiesForm::save()
{
    if (!checkEditor())
        return;
    TQuickRep &r = *ThRepEdit->ThReport();
    r.PrintIfEmpty = EditPrintIfEmpty->isChecked();
    r.FirstPageHeader = EditFirstPageHeader->isChecked();
    r.LastPageFooter = EditLastPageFooter->isChecked();
    r.TopMargin = EditTop->value();
    r.LeftMargin = EditLeft->value();
    r.RightMargin = EditRight->value();
    r.BottomMargin = EditBottom->value();
    r.Columns = EditColumns->value();
    r.ColumnSpace = EditColumnSpace->value();
    r.PaperSize = EditPaperSize->currentIndex();
    r.PageLength = EditLength->value();
    r.PageWidth = EditWidth->value();
    r.Ruler = EditRuler->isChecked();
    r.Orientation = EditOrientation->currentIndex();
    r.Units = EditUnits->currentIndex();
    // Called last, so the listener sees the report with all its new values; it is not called when
    // the check fails.
    if (OnSaved)
        OnSaved();
}
