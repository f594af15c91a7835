#pragma once
// The dialog "Забракованная серия - редактирование" of one rejected series: its fields move
// through the element's plain edit state (p2RefElementBadSeriesUnit.h); text lengths follow the
// widths of BAD_SERIES' columns; the action list is the database-wide "enums"/"par_action",
// edited in place with "...".
#include "p2RefElementBadSeriesUnit.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class TEditBadSeriesForm : public QDialog, public IBadSeriesEditForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEditBadSeriesForm(QWidget *parent = nullptr);

    TBadSeriesEditState EditState() const override;
    void SetEditState(const TBadSeriesEditState &State) override;
    // The producer chosen: its country follows (a later country choice wins).
    void SetProducer(qint64 ID, const QString &Name, qint64 IDCountry, const QString &CountryName);
    // "...": the action list edited one item per line and stored at once.
    void EditActions(const QStringList &Items);

    QLineEdit *EditPacker, *EditGoods, *EditForm, *EditPost, *EditProducer, *EditCountry, *EditParam, *EditSeria,
        *EditLetter, *EditLetterDate, *EditCode, *EditLetterRepeal, *EditLetterRepealDate, *EditDateInput;
    QComboBox *EditAction;

private:
    TBadSeriesEditState FState;
};
