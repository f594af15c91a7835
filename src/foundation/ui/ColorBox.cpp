/*
 * Fills a combo box with named colours, each entry keeping its colour value as item data, so that
 * selecting and reading work on the data and not on the text. The entry for a custom colour
 * carries the marker kCustom instead of a colour; choosing it runs chooseCustom, which asks
 * through AskColor and hands the answer to SetSelected. FLastIndex remembers where to return when
 * that question is cancelled.
 */
#include "ColorBox.h"
#include "Pictures.h"
#include "QtColors.h"

#include <QColorDialog>
#include <QPixmap>

namespace {
constexpr int kCustom = 0x7FFFFFFE; // the item data of "Другой..."
} // namespace

std::function<QColor(const QColor &, QWidget *)> ColorBox::AskColor = [](const QColor &initial, QWidget *parent) {
    return QColorDialog::getColor(initial, parent);
};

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
    // The activated signal is sent for user choices, not for setCurrentIndex, which is why
    // SetSelected updates FLastIndex itself.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (itemData(index).toInt() == kCustom)
            chooseCustom();
        else
            FLastIndex = index;
    });
}

void ColorBox::addColor(TColor color, const QString &name)
{
    QPixmap swatch(16, 16);
    QColor q = ColorToQColor(color);
    // A value with no valid QColor gets a transparent swatch, so its entry still has an icon of
    // the same size.
    swatch.fill(q.isValid() ? q : QColor(Qt::transparent));
    addItem(QIcon(swatch), name, int(color));
}

void ColorBox::AddSettingsItems()
{
    if (FSettingsItems)
        return;
    FSettingsItems = true;
    const int keep = currentIndex();
    insertItem(0, QStringLiteral("Нет"), int(clNone));
    insertItem(1, QStringLiteral("По умолчанию"), int(clDefault));
    const struct { int index; const char *name; } system[] = {
        {5, "Окно"}, {8, "Текст окна"}, {13, "Выделение"}, {14, "Текст выделения"}, {15, "Кнопка"},
        {16, "Тень кнопки"}, {18, "Текст кнопки"}, {24, "Подсказка"}, {26, "Гиперссылка"},
    };
    // The index goes into the low byte of the base: 5 is stored as 0xFF000005.
    for (const auto &s : system)
        addColor(TColor(SystemColorBase | quint32(s.index)), QStringLiteral("Системный: ") + QString::fromUtf8(s.name));
    addItem(QStringLiteral("Другой..."), kCustom);
    // Two entries were inserted at the top, so the selection moves with its colour: index 3
    // becomes 5, while no selection stays -1.
    setCurrentIndex(keep < 0 ? -1 : keep + 2);
}

TColor ColorBox::Selected() const
{
    return currentIndex() < 0 || currentData().toInt() == kCustom ? clBlack : TColor(currentData().toInt());
}

TColor ColorBox::StoredColor() const
{
    return TColor(GetColorBoxColor(quint32(Selected()), quint32(FDefaultColor), false));
}

void ColorBox::SetSelected(TColor color)
{
    int i = findData(int(color));
    // An unlisted colour is named by its hex value, such as #123456 for red 18, green 52, blue 86.
    // It is inserted at the marker's index, which pushes the custom entry down and keeps it last;
    // without that entry it is appended.
    if (i < 0) {
        QColor q = ColorToQColor(color);
        const QString name = q.isValid() ? q.name().toUpper() : QString::number(color);
        const int custom = findData(kCustom);
        if (custom >= 0) {
            QPixmap swatch(16, 16);
            swatch.fill(q.isValid() ? q : QColor(Qt::transparent));
            insertItem(custom, QIcon(swatch), name, int(color));
            i = custom;
        } else {
            addColor(color, name);
            i = count() - 1;
        }
    }
    setCurrentIndex(i);
    FLastIndex = i;
}

void ColorBox::chooseCustom()
{
    const QColor chosen = AskColor ? AskColor(ColorToQColor(Selected()), this) : QColor();
    if (!chosen.isValid()) {
        setCurrentIndex(FLastIndex);
        return;
    }
    // SetSelected reuses an entry that already has this colour, so choosing it again adds no
    // duplicate.
    SetSelected(RGBToColor(chosen.red(), chosen.green(), chosen.blue()));
}
