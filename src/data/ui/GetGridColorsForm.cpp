#include "GetGridColorsForm.h"

#include "DialogParts.h"
#include "QtColors.h"
#include "TreeViewHelper.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace {
QComboBox *NewColorBox(QWidget *parent, const QString &hint)
{
    auto *box = new QComboBox(parent);
    box->setToolTip(hint);
    for (TColor c : TreeColorList()) {
        QPixmap swatch(16, 16);
        const QColor q = ColorToQColor(c);
        swatch.fill(q.isValid() ? q : QColor(Qt::transparent));
        box->addItem(QIcon(swatch), TreeColorName(c), int(c));
    }
    box->addItem(QStringLiteral("Другой..."), QVariant());
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), box, [box](int i) {
        if (box->itemData(i).isValid())
            return;
        const QColor q = QColorDialog::getColor(Qt::white, box);
        if (q.isValid()) {
            const TColor c = QColorToColor(q);
            box->insertItem(i, TreeColorName(c), int(c));
            box->setCurrentIndex(i);
        } else {
            box->setCurrentIndex(0);
        }
    });
    return box;
}
} // namespace

TGetGridColorsForm::TGetGridColorsForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto *grid = new QGridLayout(this);
    ColorFont = NewColorBox(this, QStringLiteral("Цвет шрифта"));
    ColorFont->setObjectName(QStringLiteral("ColorFont"));
    ColorBack = NewColorBox(this, QStringLiteral("Цвет фона"));
    ColorBack->setObjectName(QStringLiteral("ColorBack"));
    ClearFont = new QToolButton(this);
    ClearFont->setObjectName(QStringLiteral("ClearFont"));
    ClearFont->setText(QStringLiteral("X"));
    ClearFont->setAutoRaise(true);
    ClearFont->setToolTip(QStringLiteral("Очистить цвет для шрифта"));
    ClearBack = new QToolButton(this);
    ClearBack->setObjectName(QStringLiteral("ClearBack"));
    ClearBack->setText(QStringLiteral("X"));
    ClearBack->setAutoRaise(true);
    ClearBack->setToolTip(QStringLiteral("Очистить цвет для фона"));
    grid->addWidget(new QLabel(QStringLiteral("Шрифт:"), this), 0, 0);
    grid->addWidget(ColorFont, 0, 1);
    grid->addWidget(ClearFont, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Фон:"), this), 1, 0);
    grid->addWidget(ColorBack, 1, 1);
    grid->addWidget(ClearBack, 1, 2);
    grid->addLayout(dialogparts::AddAcceptCancelRow(this), 2, 0, 1, 3);
    ButtonOk = findChild<QPushButton *>(QStringLiteral("BtnOk"));
    ButtonOk->setText(QStringLiteral("Ок"));
    ButtonCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    connect(ClearFont, &QToolButton::clicked, this, [this] { select(ColorFont, clNone); });
    connect(ClearBack, &QToolButton::clicked, this, [this] { select(ColorBack, clNone); });
}

void TGetGridColorsForm::select(QComboBox *box, TColor color)
{
    int i = box->findData(int(color));
    if (i < 0) {
        i = box->count() - 1;
        box->insertItem(i, TreeColorName(color), int(color));
    }
    box->setCurrentIndex(i);
}

TColor TGetGridColorsForm::selected(const QComboBox *box)
{
    const QVariant v = box->currentData();
    return v.isValid() ? TColor(v.toInt()) : clNone;
}

void TGetGridColorsForm::SetColors(TColor font, TColor back)
{
    select(ColorFont, font);
    select(ColorBack, back);
}

TColor TGetGridColorsForm::FontColor() const { return selected(ColorFont); }
TColor TGetGridColorsForm::BackColor() const { return selected(ColorBack); }
