#include "qt/result_model.h"

#include <QBrush>
#include <QColor>

#include "presenter/window_texts.h"
#include "qt/qt_text.h"

#include <algorithm>

namespace lanyi {

ResultModel::ResultModel(ResultList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    synced_version_ = list_.version();
    const ResultList::Shape shape = list_.shape(0);
    shown_rows_ = shape.rows;
    last_shown_key_ = shape.last_key;
}

ResultModel::SyncResult ResultModel::sync() {
    // Taken before reading the list: whatever changes after this point bumps
    // the version past it, so the next sync looks again.
    const std::uint64_t version = list_.version();
    if (version == synced_version_) return SyncResult::Unchanged;
    synced_version_ = version;

    const ResultList::Shape shape = list_.shape(last_shown_key_);
    const int rows = shape.rows;
    // Rows are only ever appended at the end and keys only grow, so the last
    // known row still sitting at its old index means nothing before it went.
    const bool appended_only = rows >= shown_rows_ && (shown_rows_ == 0 || shape.index_of_key == shown_rows_ - 1);

    SyncResult result = SyncResult::Updated;
    if (appended_only) {
        repaint_changed_rows();
        if (rows > shown_rows_) {
            beginInsertRows({}, shown_rows_, rows - 1);
            shown_rows_ = rows;
            endInsertRows();
        }
    } else {
        cache_.clear();
        states_.clear();
        cache_reloaded_ = false;
        beginResetModel();
        shown_rows_ = rows;
        endResetModel();
        result = SyncResult::Reset;
    }
    last_shown_key_ = shape.last_key;  // the view now knows every row
    return result;
}

void ResultModel::repaint_changed_rows() {
    if (shown_rows_ == 0) return;
    if (cache_reloaded_) {
        // The view may show rows it painted before the block moved: all of
        // them are painted again, and the block read afresh.
        cache_reloaded_ = false;
        cache_ = list_.rows_cells(cache_first_, kBlockRows);
        states_ = list_.fetch_states(cache_first_, kBlockRows);
        emit dataChanged(index(0, 0), index(shown_rows_ - 1, kColumnCount - 1));
        return;
    }
    // Every row painted since the last sync came from the block: a row that
    // changed is repainted, one that did not is left alone (fifty workers
    // filling rows far below the view cost the GUI thread nothing).
    if (cache_.empty()) return;
    std::vector<std::array<GbkText, kColumnCount>> fresh = list_.rows_cells(cache_first_, kBlockRows);
    std::vector<RowFetchState> fresh_states = list_.fetch_states(cache_first_, kBlockRows);
    const int known = std::min({static_cast<int>(cache_.size()), static_cast<int>(fresh.size()),
                                static_cast<int>(states_.size()), static_cast<int>(fresh_states.size()),
                                shown_rows_ - cache_first_});
    int first = -1, last = -1;
    for (int i = 0; i < known; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (fresh[at] == cache_[at] && fresh_states[at].fetch == states_[at].fetch) continue;
        if (first < 0) first = i;
        last = i;
    }
    cache_ = std::move(fresh);
    states_ = std::move(fresh_states);
    if (first >= 0)
        emit dataChanged(index(cache_first_ + first, 0), index(cache_first_ + last, kColumnCount - 1));
}

const GbkText& ResultModel::cell(int row, int column) const {
    static const GbkText none;
    const auto size = static_cast<int>(cache_.size());
    if (row < cache_first_ || row >= cache_first_ + size) {
        // The rows around the one asked for: a screenful above and more below.
        cache_first_ = std::max(0, row - kRowsBefore);
        cache_ = list_.rows_cells(cache_first_, kBlockRows);
        states_ = list_.fetch_states(cache_first_, kBlockRows);
        cache_reloaded_ = true;
    }
    const int at = row - cache_first_;
    if (at < 0 || at >= static_cast<int>(cache_.size()) || column < 0 || column >= kColumnCount) return none;
    return cache_[static_cast<std::size_t>(at)][static_cast<std::size_t>(column)];
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_rows_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

const RowFetchState* ResultModel::state(int row) const {
    cell(row, 0);  // loads the block holding the row
    const int at = row - cache_first_;
    if (at < 0 || at >= static_cast<int>(states_.size())) return nullptr;
    return &states_[static_cast<std::size_t>(at)];
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // A company whose contacts could not be fetched is greyed, and says why.
    const auto not_fetched = [&]() -> const RowFetchState* {
        const RowFetchState* s = state(index.row());
        return s && (s->fetch == RowFetch::Failed || s->fetch == RowFetch::Pending) ? s : nullptr;
    };
    switch (role) {
        case Qt::DisplayRole:
            return to_qstring(cell(index.row(), index.column()));
        case Qt::ToolTipRole:  // the whole text of a cell cut short by its column
            if (const RowFetchState* s = not_fetched(); s && index.column() >= kColContact)
                return QString::fromStdString(not_fetched_tip(s->fetch == RowFetch::Failed, s->failure));
            return to_qstring(cell(index.row(), index.column()));
        case Qt::ForegroundRole:
            if (not_fetched()) return QVariant::fromValue(QBrush(QColor(128, 128, 128)));
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return to_qstring(list_.column_title(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace lanyi
