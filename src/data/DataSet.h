#pragma once
// The cursor-style dataset every helper works on, whatever fills it.
//
// The base class keeps the rows fetched so far in a row store and gives the whole cursor
// behaviour over it: states, the edit buffer, fields, events, observers, bookmarks, the
// structured filter and the index. A descendant provides the field definitions and the rows:
// InternalOpen defines the fields and makes the store (filling it, or leaving FetchRow to
// bring rows on demand), InternalPost/InternalDelete write changes to wherever the rows come
// from. Several cursors may share one store (MemDataSet::CloneCursor).
#include "Field.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

enum DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// What an observer is told.
enum class DataEvent {
    ActiveChange,   // opened or closed: fields and rows are new
    DataSetChange,  // rows, their order or their values changed; re-read everything
    RowChange,      // one stored row's values changed, its place kept: re-read that row alone
                    // (DataSet::ChangedRow gives its display row)
    RecordChange,   // the current record's value changed while editing (field given)
    DataSetScroll,  // the current record moved
    StateChange,    // browse / edit / insert changed
    Destroyed,      // the dataset is being destroyed
};

class DataSetObserver
{
public:
    virtual ~DataSetObserver() = default;
    virtual void DataSetEvent(DataSet &dataSet, DataEvent event, const Field *field) = 0;
};

// Opaque identity of a record; stays valid while the record exists.
class Bookmark
{
public:
    Bookmark() = default;
    bool isNull() const { return FId == 0; }
    bool operator==(const Bookmark &o) const { return FId == o.FId; }
    bool operator!=(const Bookmark &o) const { return FId != o.FId; }

private:
    friend class DataSet;
    explicit Bookmark(quint64 id) : FId(id) {}
    quint64 FId = 0;
};

enum class UpdateStatus { Unmodified, Modified, Inserted };

// A record's values packed in one buffer: a fixed cell per value (its kind and 8 bytes) and
// the texts and bytes after the cells. A Variant is made only when a value is read; reading
// gives back exactly the value stored (kind included).
class PackedRow
{
public:
    PackedRow() = default;
    PackedRow(const std::vector<Variant> &values) { assign(values); }
    PackedRow(const PackedRow &o);
    PackedRow(PackedRow &&o) noexcept : FData(o.FData) { o.FData = nullptr; }
    PackedRow &operator=(const PackedRow &o);
    PackedRow &operator=(PackedRow &&o) noexcept;
    PackedRow &operator=(const std::vector<Variant> &values)
    {
        assign(values);
        return *this;
    }
    ~PackedRow();

    size_t size() const;
    Variant operator[](int i) const { return at(i); }
    Variant at(int i) const;
    // at(i).identical(v), without making a copy of a stored text or byte string.
    bool identicalAt(int i, const Variant &v) const;
    bool isNullOrEmpty(int i) const;
    // at(i).type(), without making a copy of a stored text or byte string.
    Variant::Type typeAt(int i) const;
    // A text kept one byte a character (Latin-1, as at(i).toString() reads it), viewed where it
    // is stored; a null view for any other value (texts kept otherwise included).
    QLatin1StringView latin1At(int i) const;
    std::vector<Variant> toVector() const;
    void assign(const std::vector<Variant> &values);
    // Bytes held by the buffer.
    size_t byteSize() const;

private:
    friend class PackedRowBuilder;
    friend class EditRecord;
    char *FData = nullptr;
    void freeData();
    // Puts a value in the cell in place when both the cell's value and the new one are scalars
    // (no text, bytes or boxed value); false, the row unchanged, otherwise.
    bool setScalarAt(int i, const Variant &v);
};

// Builds packed rows cell by cell (a fetch writes straight from the cursor's buffer); the
// builder's scratch buffer is reused from row to row.
class PackedRowBuilder
{
public:
    PackedRowBuilder() = default;
    ~PackedRowBuilder();
    PackedRowBuilder(const PackedRowBuilder &) = delete;
    PackedRowBuilder &operator=(const PackedRowBuilder &) = delete;

    void begin(int count);
    void setNull(int i);
    void setBool(int i, bool v);
    void setInt32(int i, qint32 v);
    void setInt64(int i, qint64 v);
    void setDouble(int i, double v);
    void setCurrency(int i, Currency v);
    void setDateTime(int i, DateTime v);
    // Text in UTF-8 (kept one byte a character when it is plain ASCII).
    void setUtf8(int i, const char *data, int len);
    void setString(int i, const QString &s);
    void setBytes(int i, const char *data, int len);
    void setVariant(int i, const Variant &v);
    // Cell i takes the value of the row's cell j as it is stored.
    void copyCell(int i, const PackedRow &row, int j);
    PackedRow finish();

private:
    std::vector<char> FBuf;
    std::vector<Variant *> FBoxed;
    int FCount = 0;
    char *cell(int i);
    template <class T>
    void setScalar(int i, quint8 kind, T v);
    void setTail(int i, quint8 tag, const char *data, size_t bytes, quint32 len);
};

// The record being edited or inserted: the stored row the edit began from (a copy; none when
// inserting) and the values held since. A value is held once it is set or taken for writing;
// the others are read from the row, and packing the record again writes only the held ones.
class EditRecord
{
public:
    EditRecord() = default;
    EditRecord(const EditRecord &) = delete;
    EditRecord &operator=(const EditRecord &) = delete;

    // Begins a record of count values over the stored row (null: over none, every value Null).
    void begin(const PackedRow *stored, int count);
    void clear();
    size_t size() const { return FValues.size(); }
    Variant at(int i) const { return isHeld(i) ? FValues[size_t(i)] : base().at(i); }
    bool isNullOrEmpty(int i) const { return isHeld(i) ? FValues[size_t(i)].isNullOrEmpty() : base().isNullOrEmpty(i); }
    void set(int i, const Variant &v) { hold(i) = v; }
    // The value for reading and writing; held from now on.
    Variant &operator[](size_t i) { return hold(int(i)); }
    // Every value, all held (for a writer that takes the whole record).
    std::vector<Variant> &values();
    // The positions of the held values, in the order they were first held.
    const std::vector<int> &held() const { return FHeld; }
    // The stored row the record began from (empty when inserting).
    const PackedRow &stored() const { return FStored; }
    // The record packed: the stored row with the held values in their places. The record then
    // reads nothing but its held values until readFrom names the row it was stored as.
    PackedRow take();
    void readFrom(const PackedRow *posted) { FPosted = posted; }

private:
    PackedRow FStored;
    const PackedRow *FPosted = nullptr;
    std::vector<Variant> FValues; // the held values (the others are not read)
    std::vector<quint8> FIsHeld;
    std::vector<int> FHeld;
    bool isHeld(int i) const { return i >= 0 && size_t(i) < FIsHeld.size() && FIsHeld[size_t(i)]; }
    const PackedRow &base() const { return FPosted ? *FPosted : FStored; }
    Variant &hold(int i);
};

// One stored record: a value per stored field (in the order of the field definitions).
struct DataRow
{
    quint64 Id = 0;
    PackedRow Values;
    UpdateStatus Status = UpdateStatus::Unmodified;
};
using DataRowPtr = std::shared_ptr<DataRow>;

// The rows shared by the cursors over one set of data, in their natural order.
struct RowStore
{
    FieldDefs Defs;
    std::vector<DataRowPtr> Rows;
    quint64 NextId = 1;
    quint64 Version = 1;   // changed on every insert, delete and change of values
    qint64 NextAutoInc = 1;
    int DeletedCount = 0;  // rows deleted while changes were logged
    DataRowPtr NewRow(const std::vector<Variant> &values);
    DataRowPtr NewRow(PackedRow values);
    int IndexOf(quint64 id) const;
};
using RowStorePtr = std::shared_ptr<RowStore>;

// One equality predicate of the structured filter; a Null value matches null fields.
struct FilterCondition
{
    QString FieldName;
    Variant Value;
    bool CaseInsensitive = false;
};

enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

// Options of an index: every field descending, every text field compared without case.
enum IndexOption { ixDescending = 1, ixCaseInsensitive = 2 };

// A sort order: fields (";"-separated), options for all of them, and the fields
// (";"-separated) sorted descending or without case on their own.
struct IndexDef
{
    QString Name;
    QString Fields;
    int Options = 0;
    QString DescFields;
    QString CaseInsFields;
};

class DataSet
{
public:
    using Event = std::function<void(DataSet &)>;

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // Open and close
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    DataSetState State() const { return FState; }
    // Inside OnCalcFields: the state the calculation was called from (dsEdit while a row is
    // changed, dsBrowse while one is shown).
    DataSetState CalcOuterState() const { return FCalcOuterState; }

    // Navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Records visible through the filter (those fetched so far for a lazy cursor).
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0 && FState != dsInsert; }

    // Editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit, cancels an untouched insert.
    void CheckBrowseMode();
    bool Modified() const { return FModified; }
    bool CanModify() const { return !FReadOnly; }
    void SetReadOnly(bool r) { FReadOnly = r; }
    UpdateStatus RecordUpdateStatus() const;

    // Fields
    int FieldCount() const { return int(FFields.size()); }
    Field *Fields(int i) const { return FFields.at(i).get(); }
    std::vector<Field *> FieldList() const;
    Field *FindField(const QString &name) const;
    // Raises EDatabaseError "Не найдено поле " + name.
    Field *FieldByName(const QString &name) const;
    const FieldDefs &GetFieldDefs() const { return FFieldDefs; }
    // Changes whenever fields are bound, unbound, added, removed or renamed, and is never the
    // same for two field lists (of this or another dataset): a reader that caches fields by
    // name may keep them while the stamp stays.
    quint64 FieldsStamp() const { return FFieldsStamp; }
    // Adds a persistent field (kept over Close); only while closed.
    Field *AddField(std::unique_ptr<Field> field);
    Field *CreateField(const QString &name, ::DataType type, int size = 0, FieldKind kind = fkData);
    void RemoveField(Field *field);
    // Frees every field (persistent ones too); only while closed.
    void ClearFields();
    // Values of the named fields (";"-separated) of the current record: one value or an array.
    Variant FieldValues(const QString &names) const;

    // Rows as a grid shows them: the records, and while inserting the new one at its place.
    // A grid paints a row other than the current one by making it the display record: while
    // it is set (0-based grid row; -1 for the current record again) fields, RecNo and
    // GetBookmark read that row. Nothing moves and no one is told.
    int DisplayRowCount() const;
    int DisplayCurrentRow() const;
    void SetDisplayRecord(int row);
    int DisplayRecord() const { return FDisplayRow; }

    // While observers hear RowChange: the display row whose values changed; -1 otherwise.
    int ChangedRow() const { return FChangedRow; }

    // Bookmarks
    Bookmark GetBookmark() const;
    void GotoBookmark(const Bookmark &b);
    bool BookmarkValid(const Bookmark &b) const;

    // Finds the first record whose fields (";"-separated) hold the values (one value or an array).
    bool Locate(const QString &keyFields, const Variant &keyValues, int options = 0);

    // Notifications: a counter; while above zero no observer hears of anything, and the last
    // EnableControls sends one refresh.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount.load() > 0; }
    // Observers are told on the thread that attached them; what happens meanwhile on another
    // thread reaches them as one refresh at their thread's next EnableControls.
    void AddObserver(DataSetObserver *o);
    void RemoveObserver(DataSetObserver *o);

    // Structured filter
    void SetFilter(const std::vector<FilterCondition> &conditions);
    const std::vector<FilterCondition> &Filter() const { return FFilter; }
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool f);
    // The record filter: while Filtered, a row shows only when the structured filter and this
    // predicate (when set) both keep it; it reads the row's values through RowValue. After the
    // predicate's answers change, RefreshFilter applies them again.
    std::function<bool(const DataSet &, const DataRow &)> OnFilterRecord;
    Variant RowValue(const DataRow &row, const QString &fieldName) const;
    void RefreshFilter();
    // Sort order by fields (";"-separated); empty for the natural order. Setting it moves to
    // the first record.
    QString IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString &names);

    QString Name;
    int Tag = 0;

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event OnNewRecord, OnCalcFields;

    // The stored row of the current record in browse state (null while editing or when there
    // is none): a reader may copy it whole into a store of the same field definitions.
    const PackedRow *CurrentStoredRow() const;

    // Reading and writing field values (Field goes through these).
    Variant GetFieldValue(const Field *f) const;
    // GetFieldValue(f).isNullOrEmpty() without making the value.
    bool FieldIsNull(const Field *f) const;
    void SetFieldValue(Field *f, const Variant &converted);

protected:
    // Defines the fields (FieldDefs) and returns the store of rows; rows may come later through FetchRow.
    virtual RowStorePtr InternalOpen() = 0;
    virtual void InternalClose() {}
    // Brings one more row into the store (AppendFetchedRow); false when there are no more.
    virtual bool FetchRow() { return false; }
    // Writes a posted record where the rows come from, before it is stored; may fill values.
    // The record's held values are those set while editing (inserting: those set at all).
    virtual void InternalPost(EditRecord &values, bool inserting) {}
    virtual void InternalDelete(const DataRow &row) {}
    // Whether posted changes are logged (UpdateStatus); MemDataSet's LogChanges.
    virtual bool LogsChanges() const { return false; }
    // Called after IndexFieldNames was set (a descendant forgets its named index).
    virtual void IndexFieldNamesSet() {}
    // Sorts by an index definition (IndexFieldNames becomes empty); the current record stays
    // current. Fields unknown to the dataset raise and leave the order as it was.
    void SetIndexOrder(const IndexDef &def);
    // Text values compare without case in every sort order and filter condition of this
    // dataset (a descendant's local comparison, as a list that sorts like its server).
    void SetTextKeysWithoutCase(bool on) { FTextKeysWithoutCase = on; }

    FieldDefs &MutableFieldDefs() { return FFieldDefs; }
    const RowStorePtr &Store() const { return FStore; }
    // The rows the cursor shows, in its order (filter, range and index applied).
    const std::vector<DataRowPtr> &ViewRows() const
    {
        sync();
        return FView;
    }
    void AppendFetchedRow(std::vector<Variant> values);
    void AppendFetchedRow(PackedRow values);
    // Forgets the rows before the current one (a forward-only reader that hands each row on);
    // only in browse state without filter or index.
    void DropRowsBeforeCurrent();
    // Tells the cursor that its store changed under it (rows replaced or emptied).
    void StoreChanged();
    // Puts new values into rows of the store. When every row keeps its place in this cursor's
    // view (the view in step, in browse state, and each row's visibility and sort keys as they
    // were), nothing else is rebuilt: observers hear RowChange for each changed row they show.
    // Otherwise the view is rebuilt as after StoreChanged (the current record kept).
    void ReplaceStoredValues(std::vector<std::pair<DataRow *, PackedRow>> &changes);
    void CheckInactive() const;
    void CheckActive() const;
    void DataEventOut(DataEvent e, const Field *f = nullptr);

private:
    DataSetState FState = dsInactive;
    DataSetState FCalcOuterState = dsInactive; // the state OnCalcFields was called from
    FieldDefs FFieldDefs;
    std::vector<std::unique_ptr<Field>> FFields;
    // The fields by name: an open-addressed table of (name hash, position + 1; 0 = free) over
    // FFields, rebuilt whenever a field is added, removed or renamed. A hash only picks the
    // candidates; FindField compares each as it always did, so the answers stay the same.
    std::vector<std::pair<quint32, int>> FNameTable;
    quint64 FFieldsStamp = 0;
    RowStorePtr FStore;
    std::vector<DataRowPtr> FView;
    quint64 FViewVersion = 0;
    bool FAllFetched = false;
    int FCur = -1;
    bool FBof = true, FEof = true;
    EditRecord FEdit;
    std::vector<Variant> FCalcBuffer;
    int FInsertPos = -1;   // view position of the record being inserted (FView.size() = append)
    int FPrevCur = -1;
    bool FModified = false;
    bool FReadOnly = false;
    bool FHasCalc = false;
    int FDisplayRow = -1;
    int FChangedRow = -1;
    // The view positions of rows as last found (checked against the view before use, rebuilt
    // when one is wrong): RowChange names a row without searching the view.
    QHash<const DataRow *, int> FViewPositions;

    std::vector<FilterCondition> FFilter;
    bool FFiltered = false;
    QString FIndexFieldNames;
    bool FTextKeysWithoutCase = false;
    IndexDef FIndexKeys;                // the order in use (from the field names or an index)
    std::vector<int> FIndexSlots;
    std::vector<quint8> FIndexFlags;    // per index field: ixDescending | ixCaseInsensitive
    std::vector<int> FFilterSlots;

    std::atomic<int> FDisableCount{0};
    std::atomic<bool> FPendingLayout{false};
    struct ObserverEntry
    {
        DataSetObserver *observer;
        QThread *thread;
        bool pending;
    };
    std::vector<ObserverEntry> FObservers;

    friend class Field; // a renamed field has the name table rebuilt
    void bindFields();
    void unbindFields();
    void indexFieldNames();
    void indexFieldName(int position);
    void resolveSlots();
    void sync() const;
    void rebuildView(bool keepCurrent);
    bool needsAllRows() const;
    // The view position of a stored row; -1 when the view does not show it.
    int viewPosition(const DataRow *row);
    // Whether a row of the view in step, whose values just changed (it was visible or not, its
    // sort keys were oldKeys), keeps its place in the view.
    bool keepsViewPlace(const DataRow &row, bool wasVisible, const std::vector<Variant> &oldKeys);
    void fetchAll();
    bool fetchOne();
    bool rowVisible(const DataRow &row) const;
    static bool keysLess(const Variant *a, const Variant *b, const quint8 *flags, size_t count);
    void applyIndex(const IndexDef &keys, const QString &fieldNames, bool keepCurrent);
    int viewInsertPosition(const DataRow &row) const;
    // The values a field reads: the record being edited or a stored row.
    struct RowRef
    {
        const EditRecord *edit = nullptr;
        const PackedRow *row = nullptr;
        bool valid() const { return edit || row; }
        Variant value(int slot) const;
        bool isNull(int slot) const;
    };
    RowRef currentValues() const;
    RowRef displayValues(int row) const;
    void calculate();
    void setState(DataSetState s);
    void beginInsert(bool append);
    void doScrollEvents(int oldCur);
    void runEvent(const Event &e) { if (e) e(*this); }
    void checkRequired() const;
};

// Keeps a dataset's controls disabled for a scope.
class ControlsDisabler
{
public:
    explicit ControlsDisabler(DataSet *ds) : FDs(ds) { if (FDs) FDs->DisableControls(); }
    ~ControlsDisabler() { if (FDs) FDs->EnableControls(); }
    ControlsDisabler(const ControlsDisabler &) = delete;
    ControlsDisabler &operator=(const ControlsDisabler &) = delete;

private:
    DataSet *FDs;
};
