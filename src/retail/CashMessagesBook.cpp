#include "CashMessagesBook.h"

#include "DM.h"
#include "DiscountBooks.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "MemDataSet.h"

#include <QPair>

namespace {

const char *const TypeNames[] = {"Символьный код товара", "Код кодовой группы товаров", "Часть наименования",
                                 "Товарная группа",       "Склад /внутр.предприятие",  "Код (ID) товара"};

const char *const MessagesList = "select a.* from cash_messages a order by a.id";
const char *const LinksList = "select a.*, cast(null as varchar(300)) as name, cast(null as varchar(100)) as type_link_name "
                              "from cash_messages_links a where id_cash_messages = :id";
const char *const MessageLoad = "select * from cash_messages where id = :id";
const char *const LinkLoad = "select * from cash_messages_links where id = :id";
const char *const MessageSave = "update or insert into cash_messages (id, msg_text, show_order, date_start, date_end) "
                                "values (:id, :msg_text, :show_order, :date_start, :date_end) matching (id) returning id";
const char *const LinkSave = "update or insert into cash_messages_links (id, id_cash_messages, type_link, code_link) "
                             "values (:id, :id_cash_messages, :type_link, :code_link) matching (id) returning id";
const char *const MessageDelete = "delete from cash_messages where id = :id";
const char *const LinkDelete = "delete from cash_messages_links where id = :ID";

const char *const GoodsNameByCode = "select first 1 name from goods where code = :CODE";
const char *const CodeGroupName =
    "select a.name from goods_groups_cat a join goods_groups b on a.id = b.id_goods_groups_cat where b.id = :ID";
const char *const GroupName = "select name from goods_groups where id = :ID";
const char *const OrgName = "select name from orgs where id = :id";
const char *const GoodsName = "select name from goods where id = :ID";

// The name a look-up finds, "?" for none.
QString lookUp(const char *sql, const Variant &param)
{
    const Variant v = DM()->QueryValue(QString::fromLatin1(sql), {param});
    return v.isNullOrEmpty() ? QStringLiteral("?") : v.toString();
}

QString byID(const char *sql, const QString &code)
{
    bool ok = false;
    const qint64 id = code.trimmed().toLongLong(&ok);
    return ok ? lookUp(sql, Variant(id)) : QStringLiteral("?");
}

Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

} // namespace

void RegisterCashMessagesPolicies()
{
    RegisterPolicy(cash_messages_rights::Book, QStringLiteral("Уведомления в чеке розницы"),
                   QStringLiteral("Доступ к настройкам уведомлений в чеках розницы, зависящих от набранного товара"), true,
                   true, 0);
    RegisterPolicy(cash_messages_rights::Edit, QStringLiteral("Редактирование"),
                   QStringLiteral("Доступ редактированию настроек уведомлений в чеках розницы, зависящих от набранного товара"),
                   true, true, 0);
}

QStringList CashMessageLinkTypeNames()
{
    QStringList r;
    for (const char *n : TypeNames)
        r << QString::fromUtf8(n);
    return r;
}

QString CashMessageLinkTypeName(int Type)
{
    if (Type >= 1 && Type <= 6)
        return QString::fromUtf8(TypeNames[Type - 1]);
    return QString::number(Type) + QStringLiteral(" -?");
}

QString CashMessageLinkText(int Type, const QString &Code)
{
    switch (Type) {
    case 1:
        return lookUp(GoodsNameByCode, Variant(Code));
    case 2:
        return Code + QLatin1Char('%');
    case 3:
        return QLatin1Char('%') + Code + QLatin1Char('%');
    case 4:
        return byID(CodeGroupName, Code) + QStringLiteral(" : ") + byID(GroupName, Code);
    case 5:
        return Code + QStringLiteral(": ") + byID(OrgName, Code);
    case 6:
        return byID(GoodsName, Code);
    default:
        return QStringLiteral("?");
    }
}

QString CashMessageOneLine(const QString &Text)
{
    QString r = Text;
    r.replace(QLatin1Char('\r'), QStringLiteral("#13"));
    r.replace(QLatin1Char('\n'), QStringLiteral("#10"));
    return r;
}

qint64 SaveCashMessage(qint64 ID, const TCashMessageRec &Rec)
{
    return DM()->ExecSQL(QString::fromLatin1(MessageSave),
                         {ID == 0 ? Variant::null() : Variant(ID), Variant(Rec.MsgText),
                          Rec.HasShowOrder ? Variant(Rec.ShowOrder) : Variant::null(), DateOrNull(Rec.DateStart),
                          DateOrNull(Rec.DateEnd)})
        .toInt64();
}

TCashMessageRec LoadCashMessage(qint64 ID)
{
    MemDataSet row;
    DM()->ReadQuery(&row, QString::fromLatin1(MessageLoad), {Variant(ID)});
    if (row.IsEmpty())
        throw Exception(QStringLiteral("В базе не найдена запись с ID = ") + QString::number(ID));
    TCashMessageRec r;
    r.MsgText = row.FieldByName(QStringLiteral("MSG_TEXT"))->AsString();
    Field *order = row.FieldByName(QStringLiteral("SHOW_ORDER"));
    r.HasShowOrder = !order->IsNull();
    r.ShowOrder = r.HasShowOrder ? int(order->AsLargeInt()) : 0;
    r.DateStart = BookDate(row, "DATE_START");
    r.DateEnd = BookDate(row, "DATE_END");
    return r;
}

void DeleteCashMessage(qint64 ID) { DM()->ExecSQL(QString::fromLatin1(MessageDelete), {Variant(ID)}); }

void ReadCashMessages(MemDataSet *Into) { DM()->ReadQuery(Into, QString::fromLatin1(MessagesList)); }

qint64 SaveCashMessageLink(qint64 ID, qint64 IDCashMessages, int Type, const QString &Code)
{
    return DM()->ExecSQL(QString::fromLatin1(LinkSave), {ID == 0 ? Variant::null() : Variant(ID), Variant(IDCashMessages),
                                                         Variant(Type), textOrNull(Code)})
        .toInt64();
}

QPair<int, QString> LoadCashMessageLink(qint64 ID)
{
    MemDataSet row;
    DM()->ReadQuery(&row, QString::fromLatin1(LinkLoad), {Variant(ID)});
    if (row.IsEmpty())
        return {0, QString()};
    return {int(BookID(row, "TYPE_LINK")), row.FieldByName(QStringLiteral("CODE_LINK"))->AsString()};
}

void DeleteCashMessageLink(qint64 ID) { DM()->ExecSQL(QString::fromLatin1(LinkDelete), {Variant(ID)}); }

void ReadCashMessageLinks(MemDataSet *Into, qint64 IDCashMessages)
{
    Into->Close();
    DM()->ReadQuery(Into, QString::fromLatin1(LinksList), {Variant(IDCashMessages)});
    Field *type = Into->FieldByName(QStringLiteral("TYPE_LINK"));
    Field *code = Into->FieldByName(QStringLiteral("CODE_LINK"));
    Field *name = Into->FieldByName(QStringLiteral("NAME"));
    Field *typeName = Into->FieldByName(QStringLiteral("TYPE_LINK_NAME"));
    for (Into->First(); !Into->Eof(); Into->Next()) {
        const int t = type->IsNull() ? 0 : int(type->AsLargeInt());
        Into->Edit();
        name->SetAsString(CashMessageLinkText(t, code->AsString()));
        typeName->SetAsString(CashMessageLinkTypeName(t));
        Into->Post();
    }
    Into->SetIndexFieldNames(QStringLiteral("TYPE_LINK;NAME"));
    Into->First();
}
