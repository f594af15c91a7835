#pragma once
// The commands beside the incoming invoice's print: automation templates (named sets of
// additional-field values kept in the database-wide settings) and the certifying bodies filled
// from the certificate and analysis numbers of the rows.
#include "AddInfoTypesUnit.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class CustomIniFile;
class DataSet;
namespace fb { class Database; }

// The database-wide section of the templates.
inline const char InInvoiceTemplatesSection[] = "in_invoices_templates";

// The additional-field items of a stored template: the text before " // ", split at ";" and at
// blanks outside double quotes; items whose name holds "ДОП:" give (field caption, value).
std::vector<std::pair<QString, QString>> InvoiceTemplateFields(const QString &Stored);

// Applies the template Name of Ini's section: every item naming an enabled field of Fields (by
// caption, any case) is passed to Set as text. Raises "Шаблон \"<name>\" не найден или пуст".
void DoInvoiceTemplate(const QString &Name, CustomIniFile &Ini, const ArrAdvInfoTypes &Fields,
                       const std::function<void(qint64 ID, const QString &Value)> &Set);

enum TCertifierKind { ckCertificate = 0, ckAnalize = 1 };
// The certifier whose template list (alternatives at ";", "*" any run, any case) matches the
// number, in ascending ID; without a match the first whose list is exactly "*"; 0 for an empty
// number or no certifier.
qint64 FindCertifierByNumber(const QString &Number, TCertifierKind Kind, fb::Database *db);

// Fills ID_CERTIFIERS from CERTIFICATE (Sertif) and ID_CERTIFIERS_ANALIZE from ANALIZE (Analize)
// on every row with a number; Clear empties a filled field first (even when nothing matches).
// Returns the number of fields filled; Progress gets each row's number.
int SetCertifierNames(DataSet &Rows, bool Sertif, bool Analize, bool Clear, fb::Database *db,
                      const std::function<void(int Row, int Filled)> &Progress = {});
