#pragma once
// "Поиск в списке клиентов": the search window of the reference lists that also searches by
// any of the three telephones (ClubBooksFilters.h builds the statement). One window for the
// whole program, on top of the others; it moves the topmost reference list (normally the
// client list) and searches that list's table. The name history is the lists' common
// "FindOptions.ini", the telephone history "FindOptions1.ini" (20 entries each, newest first).
#include "p2AdvFindUnit.h"

class TAdvFindClubManForm : public TAdvFindForm
{
    Q_OBJECT
public:
    explicit TAdvFindClubManForm(QWidget *parent = nullptr);
    ~TAdvFindClubManForm() override;

    // The single window: shown (created when there is none), raised and activated.
    static TAdvFindClubManForm *ShowInstance();
    static TAdvFindClubManForm *Instance();

    QComboBox *EditTelephone = nullptr;
    TFindOptionsHistory TelephoneHistory;

protected:
    void SetColumns() override;
    bool HasSearchText() const override;
    int RunSearch(Tp2RefForm *List, const QString &Text) override;
    void AfterFound() override;
};
