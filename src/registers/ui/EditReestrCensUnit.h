#pragma once
// The dialog "Редактор строки реестра" of one producer price register row: its fields move
// through the element's plain edit state (p2RefElementProducerReestrUnit.h); each text edit's
// maximum length is its column's length in the database.
#include "p2RefElementProducerReestrUnit.h"

#include <QDialog>
#include <QMap>

class DateEdit;
class QCheckBox;
class QLineEdit;

class TEditReestrCensForm : public QDialog, public IProducerReestrEditForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEditReestrCensForm(QWidget *parent = nullptr);

    TProducerReestrEditState EditState() const override;
    void SetEditState(const TProducerReestrEditState &State) override;
    void SetTextLengths(const QMap<QString, int> &Lengths) override;

    QMap<QString, QLineEdit *> Edits; // the text edits by upper-case column name
    QLineEdit *EditPrice, *EditPlaceCap;
    DateEdit *EditRegDate;
    QCheckBox *CheckPrimaryPack;
};
