#pragma once
// "Выбор товарных групп:": a check tree of the goods groups under their categories. The array
// form ticks the given groups, and on "Принять" replaces the array with the ticked ones; the
// text form does the same on IDs separated by "," or ";" and answers them joined by ",".
// "Отмена" leaves the value as it was.
#include <QDialog>
#include <vector>

class CheckTreeView;
class QLabel;
class QPushButton;
class QWidget;
class TTreeViewHelperGoodsGroups;

class TSelectGoodsGroupsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectGoodsGroupsForm(QWidget *parent = nullptr);

    bool SelectGoodsGroups(std::vector<qint64> &ids, const QString &caption);
    bool SelectGoodsGroups(QString &ids);

    CheckTreeView *TreeGroups = nullptr;
    TTreeViewHelperGoodsGroups *TreeGroupsHelper = nullptr;
    QWidget *PanelCaption = nullptr;
    QLabel *LabCaption = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
};
