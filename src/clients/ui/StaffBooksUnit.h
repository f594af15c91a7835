#pragma once
// The lists and edit forms of the staff and classifier books: ranks, performers, service job
// types, and the edit form of the managers book (its list is tp2RefManagersForm). The ranks,
// performers and managers lists show and enable their record actions only with the book's
// ":EDIT" right; the service job types book has no right of its own.
#include "StaffBooks.h"
#include "RefCardForm.h"
#include "p2RefUnit.h"

class TEditRanksForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditRanksForm(QWidget *parent = nullptr);
};

class TEditPerformersForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditPerformersForm(QWidget *parent = nullptr);
};

class TEditManagersForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditManagersForm(QWidget *parent = nullptr);
};

class TEditServiceJobTypesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditServiceJobTypesForm(QWidget *parent = nullptr);
};

class TEditContactTypesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditContactTypesForm(QWidget *parent = nullptr);
};

// "Типы контактов": the record actions need "REF:CONTACTTYPES:EDIT".
class tp2RefContactTypesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefContactTypesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementContactTypes>(); }
};

class tp2RefRanksForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefRanksForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementRanks>(); }
};

class tp2RefPerformersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefPerformersForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementPerformers>(); }
    void TableAfterOpen() override;
};

class tp2RefServiceJobTypesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefServiceJobTypesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementServiceJobTypes>(); }
};

void RegisterStaffBooks();
