#pragma once
// Unattended import of one supplier file into the import register (ImportRegister.h): the file
// is read by the supplier's own method (its import script, else its saved table variant, else
// the exchange packet when the supplier sends them) into the import dataset (ImportDataset.h),
// and stored as one entry tagged "AUTO_IMPORT" with its rows, their marks and the file itself
// zipped under its own name, or not at all.
//
// One dataset serves every reader: the invoice loader writes the exchange packet's names
// (cena, kol, srok …) and each of them lands in the dataset field that the row mapping pairs it
// with (cena → PRICE, kol → QUANTITY, AdvPriceIn3 → ADV_PRICE_IN3 …); a name the dataset knows
// by neither is left out.
//
// Faults, raised as Exception with these texts and nothing written:
// "Не найден файл: <file>", "Не найден контрагент: <id>", "Не определен способ импорта файла
// для контрагента: <id>", "Принимаемый набор данных пуст, импорт невозможен. Контрагент: <id>,
// файл: <file>"; the loader's "Файл <file> не найден", "Не могу загрузить накладную из файла
// настроек: <variant>", "Не могу скопировать набор параметров из файла: <variant>"; a reader's
// or the database's own error as it comes. The whole entry is one transaction of the data
// module's second attachment: a row that breaks a constraint leaves no header behind.
#include "ImportRegister.h"

#include <QString>

class MemDataSet;
class StringList;
class TDM;

// Imports the file; returns the new entry's ID.
qint64 ImportInvoice(TDM *dm, qint64 ID_ORG, const QString &FileName);

// The invoice loader: the file read by the saved table variant VariantName into Dataset (an
// import dataset, open) through the variant's field list; the variant's name is remembered in
// the local settings ("invoiceloader", "varname_" + IDOrg).
void LoadInvoiceByVariant(MemDataSet &Dataset, const QString &VariantName, qint64 IDOrg, const QString &FileName);

// One line of a row's marks text: parts separated by "<DELIM>", "SGTIN:" and "SSCC:" parts
// trimmed, any other part the mark's code; a bare code gives its box (an SSCC) or its SGTIN
// (GTIN + serial of a data matrix).
ImportRegisterMark ParseImportMarkLine(const QString &Line);

// An exchange packet read into an import dataset (opened when it is not; its rows replaced):
// the packet reader copies by name into a row set of the dataset's own fields and of the
// packet's names the row mapping pairs with them (kol, cena's stand-in itogcena, srok,
// firstcena, producername … and the DBF short names such as PRODUCERNM), and each dataset field
// then takes the first of its names that holds a value, the packet's before its own. Header
// receives the packet's header. A field of the packet that neither the packet's format nor
// the dataset knows is named once in the log "ImportInvoice". The reader's faults pass on, the
// dataset left empty.
void ReadPacketIntoImportDataset(MemDataSet &Dataset, StringList &Header, const QString &FileName);

// The field of an import dataset that a loader target name fills (empty: none).
QString ImportLoaderField(const MemDataSet &Dataset, const QString &Target);
