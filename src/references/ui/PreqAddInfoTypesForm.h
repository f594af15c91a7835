#pragma once
// The window "Доп. параметры к документу": the additional-field definitions of the kind
// chosen in EditTableType (incoming invoices, outgoing invoices, customer requests, supplier
// requests), with "Обновить", "Редактировать" (adds on an empty list), "Добавить" and
// "Удалить" (asks first; refused while documents hold values of the field). The chosen kind is
// kept in the settings (section "TPreqAddInfoTypesForm", key "tabletype").
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class DataSource;
class TEditPreqAddInfoTypeForm;
class TRefListDataSet;
class TzvDBGrid;

class TPreqAddInfoTypesForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPreqAddInfoTypesForm(QWidget *parent = nullptr);
    ~TPreqAddInfoTypesForm() override;

    void ActionRefreshExecute();
    void ActionEditExecute();
    void ActionAddExecute();
    void ActionDeleteExecute();

    // Shows the edit dialog modally; true for OK (tests replace it).
    std::function<bool(TEditPreqAddInfoTypeForm &)> ShowDialog;

    QComboBox *EditTableType = nullptr;
    TzvDBGrid *Grid = nullptr;
    TRefListDataSet *Table = nullptr;
    ::DataSource *DS = nullptr;
    QAction *ActionRefresh = nullptr, *ActionEdit = nullptr, *ActionAdd = nullptr, *ActionDelete = nullptr;

private:
    void load(qint64 GoTo = 0);
    qint64 currentID() const;
};
