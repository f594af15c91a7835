#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// SetCODEGoods looks the code up in the goods table and adds the goods as SetIDGoods does (a
// missing code warns "Код " + code + " не найден в справочнике товаров"); GetCODEGoods is the
// goods code of the current row.
#include <QtGlobal>
#include <QString>

inline constexpr char IID_IInterfaceCODEGoods[] = "{5F658B31-6C5B-4B47-84C2-DB88C8098D84}";

class IInterfaceCODEGoods
{
public:
    virtual void SetCODEGoods(const QString &Value) = 0;
    virtual QString GetCODEGoods() = 0;

protected:
    ~IInterfaceCODEGoods() = default;
};
