#pragma once
// The list "Справочник групп товаров" and its picker: the groups of one category at a time
// ("Кодовые группы": the groups without a category), the choice kept in the form's settings
// section, disabled groups marked "V" and the colour columns painted as swatches.
#include "p2RefElementGoodsGroupsUnit.h"
#include "p2RefUnit.h"

class QComboBox;

class tP2RefGoodsGroupsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefGoodsGroupsForm(QObject *aOwner = nullptr);
    ~tP2RefGoodsGroupsForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementGoodsGroups>(); }

    QComboBox *EditGoodsGroupsCat = nullptr;
    // The category of the chosen item (0: the code groups).
    qint64 ChosenCategory() const;

protected:
    void TableBeforeOpen() override;
    void TableAfterOpen() override;

private:
    void EditGoodsGroupsCatChange();
};
