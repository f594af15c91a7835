// The data module's document numbers and named counters: one numbering object on the second
// connection, reading the rules from the module's settings.
#include "DM.h"

#include "FBUserProgram.h"

TDocNumbering &TDM::Numbering()
{
    if (!FNumbering)
        FNumbering = std::make_unique<TDocNumbering>(FUIBDB, FIni.get());
    return *FNumbering;
}

QString TDM::GetNewDocNumber(fb::Transaction *TR, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                             qint64 id_doc_reason, const QString &FName, bool ShowWaitPrompt)
{
    return Numbering().GetNewDocNumber(TR, DocumentType, ID_STORAGE, DateDoc, id_doc_reason, FName, ShowWaitPrompt);
}

QString TDM::GetDBGenerator(const QString &pName, bool WithLock) { return Numbering().GetDBGenerator(pName, WithLock); }

void TDM::SetDBGenerator(const QString &pName, const QString &pValue) { Numbering().SetDBGenerator(pName, pValue); }

void TDM::ClearDBGenerator(const QString &pName, bool ByPath) { Numbering().ClearDBGenerator(pName, ByPath); }

void TDM::ClearGens() { Numbering().ClearGens(UserProgram()->IsAdmin()); }
