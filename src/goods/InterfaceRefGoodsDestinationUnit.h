#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// A window that takes goods chosen in the goods list ("Выбрать"): IsOpened tells whether it can
// take goods now (its document or list is open), ShowForm brings it to the front, and
// AddFromRefGoods adds the goods item (a document adds or finds its row); the result is the
// window's own and the goods list ignores it.
#include <QtGlobal>

inline constexpr char IID_IInterfaceRefGoodsDestination[] = "{B0180E79-5D68-4AD6-9534-AAD6A81A2FA4}";

class IInterfaceRefGoodsDestination
{
public:
    virtual bool IsOpened() = 0;
    virtual void ShowForm() = 0;
    virtual qint64 AddFromRefGoods(qint64 ID) = 0;

protected:
    ~IInterfaceRefGoodsDestination() = default;
};
