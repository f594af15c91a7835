#include "ColorBox.h"
#include "QtColors.h"

#include <QPixmap>

ColorBox::ColorBox(QWidget *parent) : QComboBox(parent)
{
    const struct { TColor color; const char *name; } standard[] = {
        {clBlack, "Черный"},   {clMaroon, "Бордовый"}, {clGreen, "Зеленый"},  {clOlive, "Оливковый"},
        {clNavy, "Темно-синий"}, {clPurple, "Фиолетовый"}, {clTeal, "Сине-зеленый"}, {clGray, "Серый"},
        {clSilver, "Серебристый"}, {clRed, "Красный"}, {clLime, "Салатовый"}, {clYellow, "Желтый"},
        {clBlue, "Синий"},     {clFuchsia, "Розовый"}, {clAqua, "Голубой"},   {clWhite, "Белый"},
        {clMoneyGreen, "Светло-зеленый"}, {clSkyBlue, "Небесный"}, {clCream, "Кремовый"}, {clMedGray, "Светло-серый"},
    };
    for (const auto &c : standard)
        addColor(c.color, QString::fromUtf8(c.name));
}

void ColorBox::addColor(TColor color, const QString &name)
{
    QPixmap swatch(16, 16);
    QColor q = ColorToQColor(color);
    swatch.fill(q.isValid() ? q : QColor(Qt::transparent));
    addItem(QIcon(swatch), name, int(color));
}

TColor ColorBox::Selected() const
{
    return currentIndex() < 0 ? clBlack : TColor(currentData().toInt());
}

void ColorBox::SetSelected(TColor color)
{
    int i = findData(int(color));
    if (i < 0) {
        QColor q = ColorToQColor(color);
        addColor(color, q.isValid() ? q.name().toUpper() : QString::number(color));
        i = count() - 1;
    }
    setCurrentIndex(i);
}
