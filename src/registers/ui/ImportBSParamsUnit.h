#pragma once
// The regulator search dialog "Введите параметры поиска:": letter, period, name, series,
// producer and country; no behaviour of its own.
#include "BadSeriesReaders.h"

#include <QDialog>

class DateEdit;
class QLineEdit;

class TImportBSParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportBSParamsForm(QWidget *parent = nullptr);
    void SetParams(const TRZNDParams &p);
    TRZNDParams Params() const;

    QLineEdit *EditLetter, *EditName, *EditSeria, *EditProducer, *EditCountry;
    DateEdit *EditDAteFrom, *EditDateTo;
};

// Installs the dialog as the regulator reader's.
void InstallImportBSParamsDialog();
