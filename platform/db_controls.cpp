#include "platform/db_controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "platform/dbf/dbf_error.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"

namespace kelro {

// ------------------------------------------------------------------ source

TDataSource::TDataSource(TDbfTable& table, QObject* parent) : QObject(parent), table_(table) {}

void TDataSource::AddDetail(TDataSource* detail)
{
    details_.emplace_back(detail);
}

void TDataSource::NotifyChanged()
{
    emit DataChanged();
    for (const QPointer<TDataSource>& d : details_)
        if (d)
            d->NotifyChanged();
}

bool TDataSource::Editing() const
{
    const TDbfState s = table_.State();
    return s == TDbfState::Edit || s == TDbfState::Insert;
}

bool TDataSource::HasRow() const
{
    return table_.Active() && !table_.Eof();
}

bool TDataSource::Guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        ShowError(e);
    }
    return false;
}

void TDataSource::ShowError(const std::exception& e)
{
    if (ErrorHandler)
        ErrorHandler(e);
    else
        ShowMessage(nullptr, "Error", QString::fromStdString(e.what()), MsgIcon::Error);
}

// ------------------------------------------------------------------ edit

TDbEdit::TDbEdit(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { UserEdited(text); });
}

void TDbEdit::SetDataField(TDataSource* source, std::string field)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    field_ = std::move(field);
    if (source_)
        connect(source_, &TDataSource::DataChanged, this, [this] { ReadField(); });
    ReadField();
}

void TDbEdit::SetDisplay(Formatter display)
{
    display_ = std::move(display);
    // A field that only shows looks it.
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    setPalette(p);
    ReadField();
}

void TDbEdit::ReadField()
{
    if (writing_)
        return;
    QString text;
    bool row = false;
    if (source_ && source_->HasRow()) {
        TDbfTable& t = source_->DataSet();
        row = true;
        source_->Guarded([&] {
            const TDbfStructure& s = t.Structure();
            // Setting the length sets the text again, which drops the
            // caret and selection: only when it differs.
            if (const int width = s.Field(s.FieldIndex(field_)).Width; !display_ && maxLength() != width)
                setMaxLength(width);
            const TDbfRecord r = t.Current();
            if (!display_) {
                text = QString::fromStdString(r.GetString(field_));
                return;
            }
            // A figure that cannot be read shows empty, as the grid shows
            // it; what needs the value (a load, a save) reports it once.
            try {
                text = display_(r);
            } catch (const std::exception&) {
                text.clear();
            }
        });
    }
    setReadOnly(display_ || !row);
    read_ = text;
    // A field read again with the same text keeps the user's cursor: the
    // window reads its fields again whenever another program changes the
    // tables.
    if (text != this->text()) {
        setText(text);
        setCursorPosition(0);
    }
}

QString TDbEdit::Caption() const
{
    const QString caption = BuddyCaption(this);
    return caption.isEmpty() ? QString::fromStdString(field_) : caption;
}

void TDbEdit::UserEdited(const QString& text)
{
    if (!source_ || display_)
        return;
    TDbfTable& t = source_->DataSet();
    const int caret = cursorPosition();
    QString refused;
    // A control character is refused before the row is touched; one the row
    // held already stays, as the table keeps it.
    if (const auto c = NewControlLetter(read_, text))
        refused = ControlLetterRefusal(Caption(), *c);
    bool ok = true;
    if (refused.isEmpty()) {
        writing_ = true;
        const bool wasEditing = source_->Editing();
        ok = source_->Guarded([&] {
            if (!wasEditing)
                t.Edit();
            try {
                t.SetString(field_, text.toStdString());
            } catch (const EDbfTextOutsideCodePage& e) {
                // A letter the table's code page has no byte for is refused
                // as it is typed, named with the field as the window labels
                // it, and with the table that cannot hold it (not always this
                // one: the text may be bound for another).
                const TDbfCodePage* page = TDbfCodePage::OfNumber(e.CodePage);
                refused = Caption() + " cannot hold \"" + QString::fromStdString(e.Letter) + "\": " +
                          QString::fromStdString(e.Table + " keeps its text in " +
                                                 (page ? page : &t.Structure().CodePage())->Name()) +
                          ", which has no such letter.";
            }
        });
        // An edit begun by a letter that was refused has nothing to post.
        if (!refused.isEmpty() && !wasEditing)
            t.Cancel();
        // The navigator's Post and Cancel come alive; this field keeps what
        // the user is typing.
        if (!wasEditing)
            source_->NotifyChanged();
        writing_ = false;
    }
    if (!ok || !refused.isEmpty()) {
        ReadField();  // what the row holds, not what was refused
        // The caret where the refused text began.
        const int back = int(text.size()) - int(this->text().size());
        setCursorPosition(std::clamp(caret - std::max(back, 0), 0, int(this->text().size())));
    }
    if (!refused.isEmpty())
        source_->ShowError(EDbfError(refused.toStdString()));
}

// ------------------------------------------------------------------ navigator

namespace {

// The buttons' pictures, drawn so they need no icon theme or font.
QIcon NavigatorIcon(TNavigateBtn b, const QColor& ink)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    auto triangle = [&](qreal x0, qreal x1) {  // points from x0 to x1
        QPainterPath path;
        path.moveTo(x0, 3);
        path.lineTo(x0, 13);
        path.lineTo(x1, 8);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (b) {
    case TNavigateBtn::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(13, 6);
        break;
    case TNavigateBtn::Prior: triangle(11, 4); break;
    case TNavigateBtn::Next: triangle(5, 12); break;
    case TNavigateBtn::Last:
        triangle(3, 10);
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TNavigateBtn::Insert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TNavigateBtn::Delete: p.drawRect(QRectF(3, 7, 10, 2)); break;
    case TNavigateBtn::Edit: {
        QPainterPath path;
        path.moveTo(3, 12);
        path.lineTo(13, 12);
        path.lineTo(8, 4);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case TNavigateBtn::Post:
        p.setPen(QPen(ink, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TNavigateBtn::Cancel:
        p.setPen(QPen(ink, 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TNavigateBtn::Refresh: {
        p.setPen(QPen(ink, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPainterPath head;
        head.moveTo(7, 0.5);
        head.lineTo(11, 3);
        head.lineTo(7, 5.5);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

TDbNavigator::TDbNavigator(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                           "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};
    for (int i = 0; i < NavigateBtnCount; ++i) {
        const auto b = TNavigateBtn(i);
        auto* button = new QToolButton(this);
        button->setObjectName(names[i]);
        button->setIcon(NavigatorIcon(b, palette().color(QPalette::ButtonText)));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(26, 24);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, b] { BtnClick(b); });
        row->addWidget(button);
        buttons_[size_t(i)] = button;
    }
    row->addStretch(1);
    UpdateButtons();
}

void TDbNavigator::SetDataSource(TDataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &TDataSource::DataChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TDbNavigator::SetEditSource(TDataSource* source)
{
    if (editSource_)
        disconnect(editSource_, nullptr, this, nullptr);
    editSource_ = source;
    if (editSource_)
        connect(editSource_, &TDataSource::DataChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TDbNavigator::SetVisibleButtons(std::initializer_list<TNavigateBtn> shown)
{
    for (int i = 0; i < NavigateBtnCount; ++i)
        buttons_[size_t(i)]->setVisible(std::find(shown.begin(), shown.end(), TNavigateBtn(i)) != shown.end());
}

void TDbNavigator::SetHints(const QStringList& hints)
{
    for (int i = 0; i < NavigateBtnCount && i < hints.size(); ++i)
        buttons_[size_t(i)]->setToolTip(hints[i]);
}

void TDbNavigator::UpdateButtons()
{
    bool active = false, row = false, atFirst = true, atLast = true, editing = false;
    if (source_ && source_->DataSet().Active()) {
        TDbfTable& t = source_->DataSet();
        active = true;
        source_->Guarded([&] {
            row = !t.Eof();
            const uint32_t current = t.RecNo();
            const std::vector<uint32_t> rows = t.VisibleRecords();
            // A row being inserted is no stored row: moving from it is allowed
            // (and asks first).
            atFirst = rows.empty() || (current != 0 && rows.front() == current);
            atLast = rows.empty() || (current != 0 && rows.back() == current);
        });
        editing = source_->Editing() || (Editor() && Editor()->Editing());
    }
    auto set = [this](TNavigateBtn b, bool on) { buttons_[size_t(b)]->setEnabled(on); };
    set(TNavigateBtn::First, active && !atFirst);
    set(TNavigateBtn::Prior, active && !atFirst);
    set(TNavigateBtn::Next, active && !atLast);
    set(TNavigateBtn::Last, active && !atLast);
    set(TNavigateBtn::Insert, active);
    set(TNavigateBtn::Delete, active && row);
    set(TNavigateBtn::Edit, active && row && !editing);
    set(TNavigateBtn::Post, active && editing);
    set(TNavigateBtn::Cancel, active && editing);
    set(TNavigateBtn::Refresh, active);
}

void TDbNavigator::BtnClick(TNavigateBtn button)
{
    if (!source_ || !source_->DataSet().Active())
        return;
    if (BeforeAction && !BeforeAction(button)) {
        UpdateButtons();
        return;
    }
    TDbfTable& t = source_->DataSet();
    TDataSource* editor = Editor();
    TDbfTable& e = editor->DataSet();
    source_->Guarded([&] {
        switch (button) {
        case TNavigateBtn::First: t.First(); break;
        case TNavigateBtn::Prior:
            t.Prior();
            if (t.Bof())
                t.First();
            break;
        case TNavigateBtn::Next: {
            const std::vector<uint32_t> rows = t.VisibleRecords();
            if (rows.empty() || rows.back() != t.RecNo())
                t.Next();
            break;
        }
        case TNavigateBtn::Last: t.Last(); break;
        case TNavigateBtn::Insert: t.Append(); break;
        case TNavigateBtn::Delete:
            t.Delete();
            // The row after the deleted one is current; after the last, the
            // one before it.
            if (t.Eof())
                t.Last();
            break;
        case TNavigateBtn::Edit: e.Edit(); break;
        case TNavigateBtn::Post:
            e.Post();
            if (&t != &e)
                t.Post();
            break;
        case TNavigateBtn::Cancel:
            e.Cancel();
            if (&t != &e)
                t.Cancel();
            break;
        case TNavigateBtn::Refresh:
            t.Refresh();
            if (&t != &e)
                e.Refresh();
            break;
        }
    });
    source_->NotifyChanged();
    if (editor != source_)
        editor->NotifyChanged();
    if (AfterAction)
        AfterAction(button);
}

// ------------------------------------------------------------------ model

TDbfTableModel::TDbfTableModel(TDbfTable& table, std::vector<TDbGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns))
{
}

void TDbfTableModel::Reload()
{
    beginResetModel();
    rows_.clear();
    if (table_.Active())
        rows_ = table_.VisibleRecords();
    endResetModel();
}

uint32_t TDbfTableModel::RecNoAt(int row) const
{
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)] : 0;
}

int TDbfTableModel::RowOf(uint32_t recNo) const
{
    const auto it = std::find(rows_.begin(), rows_.end(), recNo);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

int TDbfTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TDbfTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TDbfTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.column()) >= columns_.size())
        return {};
    const TDbGridColumn& c = columns_[size_t(index.column())];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.Alignment);
    if (role != Qt::DisplayRole)
        return {};
    const uint32_t recNo = RecNoAt(index.row());
    if (recNo == 0 || !table_.Active())
        return {};
    // A row another view deleted or packed away since the last reload, or
    // a field that cannot be read, shows as empty rather than failing.
    try {
        const TDbfFile& file = table_.File();
        if (recNo > file.RecordCount())
            return {};
        const TDbfRecord r(file.Structure(), file.Record(recNo - 1));
        return c.Display ? c.Display(r) : QString::fromStdString(r.GetString(c.Field));
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TDbfTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && size_t(section) < columns_.size())
        return columns_[size_t(section)].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ------------------------------------------------------------------ grid

TDbGrid::TDbGrid(const QString& name, QWidget* parent) : QTableView(parent)
{
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setAlternatingRowColors(false);
}

void TDbGrid::SetDataSource(TDataSource* source, std::vector<TDbGridColumn> columns)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    delete model_;
    model_ = new TDbfTableModel(source->DataSet(), std::move(columns), this);
    setModel(model_);
    for (size_t i = 0; i < model_->Columns().size(); ++i)
        if (model_->Columns()[i].Width > 0)
            setColumnWidth(int(i), model_->Columns()[i].Width);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { RowChosen(current.row()); });
    connect(source_, &TDataSource::DataChanged, this, [this] { ReadRows(); });
    ReadRows();
}

void TDbGrid::ReadRows()
{
    if (!model_ || !source_ || following_)
        return;
    following_ = true;
    model_->Reload();
    uint32_t current = 0;
    source_->Guarded([&] { current = source_->DataSet().Active() ? source_->DataSet().RecNo() : 0; });
    const int row = model_->RowOf(current);
    if (row >= 0) {
        setCurrentIndex(model_->index(row, 0));
        scrollTo(model_->index(row, 0));
    }
    following_ = false;
}

void TDbGrid::RowChosen(int row)
{
    if (following_ || !source_)
        return;
    const uint32_t recNo = model_->RecNoAt(row);
    if (recNo == 0)
        return;
    if (!source_->Guarded([&] { source_->DataSet().GoToRecord(recNo); }))
        return;
    following_ = true;
    source_->NotifyChanged();
    following_ = false;
}

} // namespace kelro
