#pragma once
// A captioned group of radio buttons, one per item; ItemIndex is the checked one (-1: none).
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

class RadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex NOTIFY itemIndexChanged)
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return FItems; }
    // Replaces the buttons; nothing is checked afterwards.
    void SetItems(const QStringList &items);
    int ItemIndex() const;
    // An index outside the items unchecks every button.
    void SetItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QStringList FItems;
    QButtonGroup *FGroup;
    QVBoxLayout *FLayout;
};
