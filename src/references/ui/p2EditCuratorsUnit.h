#pragma once
// The edit form "Куратор" of its reference book; the card rules are the element's
// (p2RefElementCuratorsUnit.h).
#include "RefCardForm.h"

class TEditCuratorsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditCuratorsForm(QWidget *parent = nullptr);
};
