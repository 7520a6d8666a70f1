#include "app/model/RecordListModel.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct Row {
    std::string key;
    int value = 0;
    bool operator==(const Row&) const = default;
};

QVariant rowVariant(const Row& r) { return QString::fromStdString(r.key + std::to_string(r.value)); }

// What a view sees of a model, one line a signal; a reset would show as "reset".
struct Signals {
    explicit Signals(QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) { add("insert", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) { add("remove", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             seen.push_back("move " + std::to_string(first) + ">" + std::to_string(to));
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) { add("changed", a.row(), b.row()); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { seen.push_back("reset"); });
    }
    void add(const std::string& what, int first, int last)
    {
        seen.push_back(what + " " + std::to_string(first) + (first == last ? "" : "-" + std::to_string(last)));
    }
    std::vector<std::string> seen;
};

struct AssignCase {
    const char* name;
    std::vector<Row> before;
    std::vector<Row> after;
    std::vector<std::string> byPlace;
    std::vector<std::string> byKey;
};

const std::vector<AssignCase> assignCases = {
    {"equal", {{"a", 1}, {"b", 1}}, {{"a", 1}, {"b", 1}}, {}, {}},
    {"fromEmpty", {}, {{"a", 1}, {"b", 1}}, {"insert 0", "insert 1"}, {"insert 0", "insert 1"}},
    {"toEmpty", {{"a", 1}, {"b", 1}}, {}, {"remove 0-1"}, {"remove 1", "remove 0"}},
    {"middleGone", {{"a", 1}, {"b", 1}, {"c", 1}}, {{"a", 1}, {"c", 1}}, {"changed 1", "remove 2"}, {"remove 1"}},
    {"lastToFront",
     {{"a", 1}, {"b", 1}, {"c", 1}},
     {{"c", 1}, {"a", 1}, {"b", 1}},
     {"changed 0", "changed 1", "changed 2"},
     {"move 2>0"}},
    {"valueChanged", {{"a", 1}, {"b", 1}}, {{"a", 1}, {"b", 2}}, {"changed 1"}, {"changed 1"}},
    {"keyChangedInPlace", {{"a", 1}}, {{"b", 1}}, {"changed 0"}, {"remove 0", "insert 0"}},
    {"movedAndNew",
     {{"a", 1}, {"b", 1}},
     {{"b", 2}, {"x", 1}, {"a", 1}},
     {"changed 0", "changed 1", "insert 2"},
     {"move 1>0", "changed 0", "insert 1"}},
};

TEST(RecordListModel, AssignSendsOnlyRowSignalsByPlaceOrByKey)
{
    for (const auto& c : assignCases) {
        SCOPED_TRACE(c.name);
        for (const bool keyed : {false, true}) {
            SCOPED_TRACE(keyed ? "by key" : "by place");
            auto model = keyed ? std::make_unique<RecordListModel<Row>>([](const Row& r) { return r.key; }, &rowVariant,
                                                                        QByteArray("row"))
                               : std::make_unique<RecordListModel<Row>>(&rowVariant);
            model->assign(c.before);
            Signals seen(*model);
            EXPECT_EQ(model->assign(c.after), c.before != c.after);
            EXPECT_EQ(seen.seen, keyed ? c.byKey : c.byPlace);
            EXPECT_EQ(model->rows(), c.after);
            ASSERT_EQ(model->rowCount(), static_cast<int>(c.after.size()));
            for (int i = 0; i < model->rowCount(); ++i)
                EXPECT_EQ(model->data(model->index(i), RecordListModel<Row>::recordRole), rowVariant(c.after[i]));
        }
    }
}

TEST(RecordListModel, TheViewReadsRowsUnderTheRoleNameItWasGiven)
{
    RecordListModel<Row> byPlace(&rowVariant);
    RecordListModel<Row> byKey([](const Row& r) { return r.key; }, &rowVariant, "row");
    EXPECT_EQ(byPlace.roleNames().value(RecordListModel<Row>::recordRole), "record");
    EXPECT_EQ(byKey.roleNames().value(RecordListModel<Row>::recordRole), "row");
    byKey.assign({{"a", 1}});
    EXPECT_EQ(byKey.data(byKey.index(0), Qt::DisplayRole), rowVariant({"a", 1}));
    EXPECT_FALSE(byKey.data(byKey.index(0), Qt::UserRole + 2).isValid());
    EXPECT_FALSE(byKey.data(byKey.index(1), RecordListModel<Row>::recordRole).isValid());
}

TEST(RecordListModel, AppendUpdateAndRemoveSendOneSignalEachAndNothingWhenEqual)
{
    RecordListModel<Row> model(&rowVariant);
    Signals seen(model);
    model.append({"a", 1});
    model.append({"b", 1});
    model.append({"c", 1});
    model.update(1, {"b", 1});
    model.update(1, {"b", 2});
    model.update(7, {"z", 1});
    model.remove(0, 2);
    model.remove(5, 1);
    model.clear();
    EXPECT_EQ(seen.seen,
              (std::vector<std::string>{"insert 0", "insert 1", "insert 2", "changed 1", "remove 0-1", "remove 0"}));
    EXPECT_TRUE(model.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
