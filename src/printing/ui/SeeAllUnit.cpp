/*
 * Shows the bands and printables of the edited report as text lines and turns the chosen line back
 * into an object. The caller sets ThEditor before showing the dialog; showEvent then has FillList
 * build the lines, with Description giving the middle part. choose cuts the name off the front of
 * the current line, looks it up in the report and leaves the result in UserVibor, so FillList and
 * choose must agree on kSeparator.
 */
#include "SeeAllUnit.h"

#include "DesignerDialogParts.h"
#include "LayoutEditSession.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral(" : ");

} // namespace

TSeeAllForm::TSeeAllForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SeeAllForm"));
    setWindowTitle(QStringLiteral("Список редактируемых компонентов"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    Spis = new QListWidget(this);
    Spis->setObjectName(QStringLiteral("Spis"));
    v->addWidget(Spis, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // Not a fixed-result button: the click must go through choose, which sets UserVibor before
    // closing.
    BitBtnOk = new QPushButton(QStringLiteral("Выбор"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtn2 = ResultButton(this, "BitBtn2", QStringLiteral("Отмена"), QDialog::Rejected);
    row->addWidget(BitBtnOk);
    row->addWidget(BitBtn2);
    v->addLayout(row);
    connect(BitBtnOk, &QPushButton::clicked, this, &TSeeAllForm::choose);
    connect(Spis, &QListWidget::itemDoubleClicked, this, &TSeeAllForm::choose);
    resize(520, 420);
}

QString TSeeAllForm::Description(const TQRComponent *c)
{
    const auto with = [](const QString &kind, const QString &text) { return kind + QStringLiteral(" - ") + text; };
    // The first cast that fits wins, so a class derived from another one tested here has to stand
    // before its base.
    if (auto *x = dynamic_cast<const TQRLabel *>(c))
        return with(QStringLiteral("Текст"), x->Caption);
    if (auto *x = dynamic_cast<const TQRDBText *>(c))
        return with(QStringLiteral("Поле"), x->Field);
    if (dynamic_cast<const TQRMemo *>(c))
        return with(QStringLiteral("Текст, загр. из файла"), GetDopParam(c, QStringLiteral("LINES")));
    if (auto *x = dynamic_cast<const TQRExpr *>(c))
        return with(QStringLiteral("Сводные цифры"), x->Expression);
    if (auto *x = dynamic_cast<const TQRSysData *>(c))
        return with(QStringLiteral("Системные цифры"), x->Text);
    if (dynamic_cast<const TQRImage *>(c))
        return QStringLiteral("Рисунок, загр. из файла");
    if (dynamic_cast<const TQRDBImage *>(c))
        return QStringLiteral("Рисунок - поле");
    if (dynamic_cast<const TQRShapeAH *>(c))
        return QStringLiteral("Вертикальная линия сверху донизу");
    if (dynamic_cast<const TQRShape *>(c))
        return QStringLiteral("Фигура");
    if (dynamic_cast<const TQRGroup *>(c))
        return QStringLiteral("Панель для группировки");
    if (auto *b = dynamic_cast<const TQRBand *>(c))
        return b->BandType == rbSubDetail ? QStringLiteral("Панель детализации") : QStringLiteral("Панель для вывода");
    if (dynamic_cast<const TQRRichText *>(c))
        return QStringLiteral("Rich-текст");
    // An unlisted kind gets an empty description; its line still carries the name and position.
    return QString();
}

void TSeeAllForm::FillList()
{
    Spis->clear();
    if (!ThEditor)
        return;
    TQuickRep *report = ThEditor->MainWin();
    const auto line = [](const TQRComponent *c) {
        // A label Label1 with caption Итого at 10, 20 gives "Label1 : Текст - Итого
        // (x:10,y:20)".
        return c->Name + kSeparator + Description(c) + QStringLiteral("    (x:") + QString::number(c->Left) +
               QStringLiteral(",y:") + QString::number(c->Top) + QLatin1Char(')');
    };
    Spis->addItem(line(report));
    for (const auto &c : report->Components())
        if (c->IsPanel() || c->IsPrintable())
            Spis->addItem(line(c.get()));
}

void TSeeAllForm::showEvent(QShowEvent *event)
{
    // Filling on each show picks up changes to the report, but also drops the previous selection.
    FillList();
    QDialog::showEvent(event);
}

void TSeeAllForm::choose()
{
    QListWidgetItem *item = Spis->currentItem();
    if (!item || !ThEditor)
        return;
    // The text before the first separator is taken, so a caption holding " : " does not disturb
    // it: "Label1 : Текст - A : B" still gives Label1.
    const QString name = item->text().section(kSeparator, 0, 0);
    UserVibor = ThEditor->MainWin()->FindComponent(name);
    accept();
}
