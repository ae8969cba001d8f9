// The list model's catching up with the store: appends become insertions
// (the view keeps its selection), anything else a reset, and the model stays
// consistent by Qt's own model checker.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "qt/result_model.h"
#include "qt_test_support.h"
#include "harvest/result_list.h"

namespace lanyi::test {
namespace {

void append(ResultList& list, int n) {
    for (int i = 0; i < n; ++i) {
        const int count = list.row_count();
        list.append_company(GbkText("id" + std::to_string(count)), GbkText("n"));
    }
}

struct SyncCase {
    const char* name;
    std::function<void(ResultList&)> change;
    ResultModel::SyncResult expected;
    int inserted;  // rows announced by rowsInserted
};

TEST(ResultModelTest, SyncTellsTheViewWhatHappened) {
    using R = ResultModel::SyncResult;
    const SyncCase cases[] = {
        {"nothing", [](ResultList&) {}, R::Unchanged, 0},
        {"rows appended", [](ResultList& l) { append(l, 3); }, R::Updated, 3},
        {"a cell written", [](ResultList& l) { l.set_cell(1, kColMobile, GbkText("138")); }, R::Updated, 0},
        {"first row deleted", [](ResultList& l) { l.delete_row(0); }, R::Reset, 0},
        {"last row deleted", [](ResultList& l) { l.delete_row(l.row_count() - 1); }, R::Reset, 0},
        {"one deleted, one appended", [](ResultList& l) { l.delete_row(1); append(l, 1); }, R::Reset, 0},
        {"last deleted, one appended", [](ResultList& l) { l.delete_row(l.row_count() - 1); append(l, 1); },
         R::Reset, 0},
        {"all deleted", [](ResultList& l) { l.delete_all_rows(); }, R::Reset, 0},
        {"compacted", [](ResultList& l) { l.set_cell(2, kColId, GbkText(" ")); l.compact(); }, R::Reset, 0},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResultList list;
        append(list, 4);
        ResultModel model(list);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        ASSERT_EQ(model.rowCount(), 4);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        c.change(list);
        EXPECT_EQ(model.sync(), c.expected);
        EXPECT_EQ(model.rowCount(), list.row_count());
        EXPECT_EQ(reset.count(), c.expected == R::Reset ? 1 : 0);
        int announced = 0;
        for (const auto& args : inserted) announced += args[2].toInt() - args[1].toInt() + 1;
        EXPECT_EQ(announced, c.inserted);
        for (int r = 0; r < list.row_count(); ++r)
            EXPECT_EQ(model.index(r, kColId).data().toString().toStdString(), list.get_cell(r, kColId).str());
        EXPECT_EQ(model.sync(), R::Unchanged);
    }
}

// Rows fifty workers fill far below the view cost no repaint; a painted row
// that changed is repainted, and so is everything once the view has moved to
// other rows since the last sync.
TEST(ResultModelTest, RepaintsThePaintedRowsThatChanged) {
    ResultList list;
    append(list, 300);
    ResultModel model(list);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto paint = [&](int first, int count) {
        for (int r = first; r < first + count; ++r) model.index(r, kColMobile).data();
    };
    auto sync_repaints = [&](std::function<void()> change) {
        change();
        changed.clear();
        EXPECT_EQ(model.sync(), ResultModel::SyncResult::Updated);
        std::vector<std::pair<int, int>> rows;
        for (const auto& args : changed)
            rows.emplace_back(args[0].value<QModelIndex>().row(), args[1].value<QModelIndex>().row());
        return rows;
    };
    using Rows = std::vector<std::pair<int, int>>;
    auto mobile = [&](int row) { return model.index(row, kColMobile).data().toString().toStdString(); };

    paint(0, 20);  // the first paint reads a block: all is repainted once
    EXPECT_EQ(sync_repaints([&] { list.set_cell(200, kColMobile, GbkText("1")); }), (Rows{{0, 299}}));
    EXPECT_EQ(sync_repaints([&] { list.set_cell(250, kColMobile, GbkText("2")); }), Rows{});
    EXPECT_EQ(sync_repaints([&] {
                  list.set_cell(5, kColMobile, GbkText("3"));
                  list.set_cell(9, kColMobile, GbkText("4"));
              }),
              (Rows{{5, 9}}));
    EXPECT_EQ(mobile(5), "3");
    EXPECT_EQ(sync_repaints([&] { append(list, 2); }), Rows{});  // new rows come as insertions

    paint(240, 20);  // scrolled: a new block
    EXPECT_EQ(sync_repaints([&] { list.set_cell(3, kColMobile, GbkText("5")); }), (Rows{{0, 301}}));
    EXPECT_EQ(mobile(250), "2");
    EXPECT_EQ(sync_repaints([&] { list.set_cell(245, kColMobile, GbkText("6")); }), (Rows{{245, 245}}));
    EXPECT_EQ(mobile(3), "5");
}

TEST(ResultModelTest, RowsGoneBeforeTheNextSyncReadEmpty) {
    ResultList list;
    append(list, 3);
    ResultModel model(list);
    list.delete_all_rows();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, kColId).data().toString(), QString());
    model.sync();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ResultModelTest, CellsAreShownInUnicode) {
    ResultList list;
    list.append_company(GbkText("acme"), gbk("广州澜驿五金有限公司"));
    list.set_cell(0, kColAddress, gbk("广东省广州市（白云区）"));
    ResultModel model(list);
    EXPECT_EQ(model.index(0, kColName).data().toString(), QStringLiteral("广州澜驿五金有限公司"));
    EXPECT_EQ(model.index(0, kColAddress).data().toString(), QStringLiteral("广东省广州市（白云区）"));
    EXPECT_EQ(model.headerData(kColName, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("公司名"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
}

// A cell cut short by its column can still be read in full.
TEST(ResultModelTest, TooltipIsTheWholeCell) {
    ResultList list;
    list.append_company(GbkText("acme"), GbkText());
    const std::string address(300, 'x');
    list.set_cell(0, kColAddress, GbkText(address));
    ResultModel model(list);
    EXPECT_EQ(model.index(0, kColAddress).data(Qt::ToolTipRole).toString().toStdString(), address);
    EXPECT_EQ(model.index(0, kColId).data(Qt::ToolTipRole).toString(), QStringLiteral("acme"));
}

// A company whose contacts failed is greyed and its contact cells say why;
// the row repaints when only its state changes.
TEST(ResultModelTest, AFailedRowIsGreyedWithItsReason) {
    ResultList list;
    append(list, 2);
    ResultModel model(list);
    model.sync();
    EXPECT_FALSE(model.index(1, kColName).data(Qt::ForegroundRole).isValid());

    list.set_cell(0, kColMobile, GbkText("1"));
    model.sync();  // the block read by the paint goes out once

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    list.set_fetch(list.key_of(1), RowFetch::Failed, "no answer within 10 s");
    model.sync();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_TRUE(model.index(1, kColName).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1, kColMobile).data(Qt::ToolTipRole).toString(),
              QStringLiteral("未能采集联系方式：超时 10 秒"));
    EXPECT_EQ(model.index(1, kColId).data(Qt::ToolTipRole).toString(), QStringLiteral("id1"));
    EXPECT_FALSE(model.index(0, kColName).data(Qt::ForegroundRole).isValid());
}

}  // namespace
}  // namespace lanyi::test
