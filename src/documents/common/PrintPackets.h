#pragma once
// Print packets: a named list of printed forms for one invoice kind (INVOICE_TYPE 0 incoming,
// 1 outgoing); each row a form kind (1 to 12, PacketDocTypeNames), a report variant written
// with its type prefix ("QR: ", "FR: ", "XLS: "; empty: the report manager's dialog) and
// copies. A packet may be bound to a counterparty, at most one per counterparty and kind.
//
// - Save writes the header (a new packet when ID is 0, the generator's ID returned) and
//   replaces its rows, rows with an ID first by ID then the new ones, in one transaction.
//   Saving over a packet with an empty name keeps its name. A packet no longer in the table
//   raises "Не найден данный вариант в базе"; no rows raise "Таблица печатных форм пуста,
//   сохранять нечего!"; a new packet without a name "Необходимо указать имя варианта".
// - Delete takes the packet's rows and bindings with it (cascade).
// - Every ID is a bound parameter.
#include "InvoicesListSQL.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace fb { class Database; }

// The kinds' names, position + 1 is the kind (DOC_TYPE).
const QStringList &PacketDocTypeNames();
// The kind of a name of the pick list; 0 for any other text.
int PacketDocTypeByName(const QString &Name);
// The two masks ("<base>[*.*", "<form class>[*.qrsa") of a kind for the invoice kind; empty
// outside 1 to 12.
QStringList PacketVariantMasks(int DocType, TInvoiceKind Kind);
// The variant entries ("QR: name") among file names (bare names, no folder) that match either
// mask of the kind, in the order given, each once.
QStringList PacketVariantList(int DocType, TInvoiceKind Kind, const QStringList &FileNames);

struct TPacketRow
{
    qint64 ID = 0; // 0: added in the editor
    int DocType = 0;
    QString VarName;
    int Copies = 0;
    bool operator==(const TPacketRow &o) const
    {
        return ID == o.ID && DocType == o.DocType && VarName == o.VarName && Copies == o.Copies;
    }
};

class TPrintPackets
{
public:
    explicit TPrintPackets(fb::Database *db);

    // The packets of a kind, by ID: (ID, name).
    QList<QPair<qint64, QString>> List(int InvType) const;
    QList<TPacketRow> Rows(qint64 PacketID) const;
    bool Exists(qint64 PacketID) const;
    qint64 Save(qint64 PacketID, int InvType, const QString &Name, const QList<TPacketRow> &Rows);
    int BindingsCount(qint64 PacketID) const;
    void Delete(qint64 PacketID);
    // The packet bound to the counterparty for the kind; 0 when none.
    qint64 DefaultForOrg(int InvType, qint64 OrgID) const;
    // Binds the packet, replacing the counterparty's binding of that kind; Unbind removes it.
    void Bind(qint64 PacketID, qint64 OrgID, int InvType);
    void Unbind(qint64 OrgID, int InvType);

    // The packet of one invoice of a many-invoice run: with UseFixedOrgs the packet bound to its
    // second party (consignor / consignee), else the one bound to its counterparty, else
    // Chosen; without UseFixedOrgs Chosen for every invoice. 0 when none.
    qint64 PacketForInvoice(TInvoiceKind Kind, qint64 InvoiceID, qint64 Chosen, bool UseFixedOrgs) const;
    // The counterparty's name of an invoice (empty for none).
    QString InvoiceOrgName(TInvoiceKind Kind, qint64 InvoiceID) const;

private:
    fb::Database *FDB;
};
