#pragma once
// The glossary window "Глоссарий": the outside names of one record of one reference book
// (goods, producers, certifying bodies, organisations, countries). At most one exists, made on
// demand by CreateGlossaryForm, stay-on-top, freed when closed. "Удалить" deletes the current
// outside name from the whole glossary (every record that shares it) and reloads.
//
// The record is given as text (the list's "id"): it is parsed as a 64-bit ID and bound; a text
// that is no number lists nothing and shows an empty name.
//
// The names are read through a read-only transaction of the window's own on the main connection,
// committed as soon as the record's names are in; nothing is written through the grid. The
// record's name is read through the second connection, and a delete runs in a write
// transaction of its own there.
#include "p2GlossaryUtils.h"
#include "zvFormSaver.h"

#include <QPointer>

class DataSource;
class TRefListDataSet;
class QAction;
class QMenu;
class TzvDBGrid;

class TGlossaryForm : public TForm
{
    Q_OBJECT
public:
    explicit TGlossaryForm(QWidget *parent = nullptr);
    ~TGlossaryForm() override;

    QString ID() const { return FID; }
    void SetID(const QString &Value);
    TGlossaryTypes GlossaryType() const { return FGlossaryType; }
    void SetGlossaryType(TGlossaryTypes Value);

    // "Удалить".
    void N1Click();

    TzvDBGrid *Grid = nullptr;
    TRefListDataSet *Query = nullptr;
    DataSource *DS = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;

private:
    QString FID;
    TGlossaryTypes FGlossaryType = gtProducer;
};

// The single glossary window (null when none is open).
TGlossaryForm *GlossaryForm();
// Makes the single glossary window when none exists; returns it.
TGlossaryForm *CreateGlossaryForm();
