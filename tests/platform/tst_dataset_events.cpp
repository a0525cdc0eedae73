// The order in which a data set raises its events and notifies its data
// sources: forms and business objects hang their checks and defaults on it.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

using namespace platform::db;

namespace {

// Column layout shared by the recorder and the error-event test: an integer id and a string name
// of at most 20 characters.
FieldDefs itemDefs()
{
    return {FieldDef::of(QStringLiteral("id"), FieldType::Integer),
            FieldDef::of(QStringLiteral("name"), FieldType::String, 20)};
}

// Records every event of a data set, its fields and one data source.
struct Recorder
{
    // Every handler below appends one entry here, so a test can compare the whole interleaving of
    // data-set, field and data-source events as one ordered list.
    QStringList log;
    ClientDataSet ds;
    DataSource source;

    Recorder()
    {
        // For a given label this builds a handler that logs only that label, which keeps each
        // assignment below to one line; the label pointer is kept, so it must outlive the handler,
        // as the string literals passed here do.
        auto hook = [this](const char *name) {
            return [this, name](DataSet &) {
                log << QLatin1String(name);
            };
        };
        ds.beforeOpen = hook("BeforeOpen");
        ds.afterOpen = hook("AfterOpen");
        ds.beforeClose = hook("BeforeClose");
        ds.afterClose = hook("AfterClose");
        ds.beforeInsert = hook("BeforeInsert");
        ds.afterInsert = hook("AfterInsert");
        ds.beforeEdit = hook("BeforeEdit");
        ds.afterEdit = hook("AfterEdit");
        ds.beforePost = hook("BeforePost");
        ds.afterPost = hook("AfterPost");
        ds.beforeCancel = hook("BeforeCancel");
        ds.afterCancel = hook("AfterCancel");
        ds.beforeDelete = hook("BeforeDelete");
        ds.afterDelete = hook("AfterDelete");
        ds.beforeScroll = hook("BeforeScroll");
        ds.afterScroll = hook("AfterScroll");
        ds.onNewRecord = hook("OnNewRecord");
        // The source is bound before any action runs, so its state and data-change notifications
        // land in the same log as the data-set events.
        source.setDataSet(&ds);
        source.onStateChange = [this](DataSource &s) {
            // Indexed by the integer value of the source's state, so the order of these labels
            // must match the order of the DataSetState enumerators for the logged names to be
            // right.
            static const char *names[] = {"Inactive", "Browse", "Edit", "Insert", "SetKey", "Calc"};
            log << QStringLiteral("State:%1").arg(QLatin1String(names[int(s.state())]));
        };
        // A null field is logged as a bare DataChange, which the expected lists show for
        // record-level changes; a field is logged by name after that field's value is set.
        source.onDataChange = [this](DataSource &, Field *f) {
            log << (f ? QStringLiteral("DataChange:%1").arg(f->fieldName())
                      : QStringLiteral("DataChange"));
        };
    }

    // Loads rows numbered 1 to rows, merges the change log so they count as original data, moves
    // to the first row and clears the log, so a case's expected list holds only the events of its
    // own action.
    void fill(int rows)
    {
        ds.createDataSet(itemDefs());
        for (int i = 1; i <= rows; ++i)
            ds.appendRecord({i, QStringLiteral("item %1").arg(i)});
        ds.mergeChangeLog();
        ds.first();
        log.clear();
    }

    // Adds validate and change logging to one field; it must run after fill, because the field
    // only exists once createDataSet has run.
    void hookField(const QString &name)
    {
        Field *f = ds.fieldByName(name);
        f->onValidate = [this](Field &field) {
            log << QStringLiteral("Validate:%1=%2").arg(field.fieldName(), field.asString());
        };
        f->onChange = [this](Field &field) {
            log << QStringLiteral("Change:%1").arg(field.fieldName());
        };
    }
};

// One scenario: how many rows to preload, the action run on the data set, and the exact log that
// action must produce.
struct OrderCase
{
    const char *name;
    int rows;
    std::function<void(ClientDataSet &)> act;
    QStringList expected;
};

class EventOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(EventOrder, FollowsThePlatformOrder)
{
    const OrderCase &c = GetParam();
    Recorder r;
    // The name field is hooked only after filling, so loading the rows adds no Validate or Change
    // entries; on failure the actual log is printed joined by spaces.
    r.fill(c.rows);
    r.hookField(QStringLiteral("name"));
    c.act(r.ds);
    EXPECT_EQ(r.log, c.expected) << r.log.join(QLatin1Char(' ')).toStdString();
}

const OrderCase orderCases[] = {
    {"InsertTypePost",
     1,
     [](ClientDataSet &ds) {
         // Insert wraps the state change in a BeforeScroll and AfterScroll pair because a new row
         // becomes current; OnNewRecord comes after the state is Insert and before AfterInsert, so
         // defaults set there land in the new row.
         ds.insert();
         // Validate, Change and the field's DataChange all fire inside this call, before post is
         // reached.
         ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("new"));
         // The source hears Browse before AfterPost runs, and a record-level DataChange follows.
         ds.post();
     },
     {"BeforeInsert",
      "BeforeScroll",
      "State:Insert",
      "OnNewRecord",
      "DataChange",
      "AfterInsert",
      "AfterScroll",
      "Validate:name=new",
      "Change:name",
      "DataChange:name",
      "BeforePost",
      "State:Browse",
      "DataChange",
      "AfterPost"}},
    {"EditThenCancel",
     2,
     [](ClientDataSet &ds) {
         // Unlike insert, edit keeps the same row current, so no scroll events appear in this
         // case.
         ds.edit();
         ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("x"));
         // Cancelling an edit raises no scroll pair either, in contrast with
         // CancelAnInsertScrollsBack.
         ds.cancel();
     },
     {"BeforeEdit",
      "State:Edit",
      "DataChange",
      "AfterEdit",
      "Validate:name=x",
      "Change:name",
      "DataChange:name",
      "BeforeCancel",
      "State:Browse",
      "DataChange",
      "AfterCancel"}},
    {"ScrollPostsAModifiedEdit",
     2,
     [](ClientDataSet &ds) {
         ds.edit();
         ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("y"));
         // Moving off a modified edit first runs the whole post sequence, then the scroll sequence
         // for the move itself.
         ds.next();
     },
     {"BeforeEdit",
      "State:Edit",
      "DataChange",
      "AfterEdit",
      "Validate:name=y",
      "Change:name",
      "DataChange:name",
      "BeforePost",
      "State:Browse",
      "DataChange",
      "AfterPost",
      "BeforeScroll",
      "DataChange",
      "AfterScroll"}},
    {"ScrollCancelsAnUntouchedInsert",
     1,
     [](ClientDataSet &ds) {
         // An appended row whose fields were never written is cancelled, not posted, when the
         // cursor leaves it: the expected list has no BeforePost.
         ds.append();
         // Three scroll pairs appear in all: one for the append, one nested inside the cancel
         // around its return to Browse, and one for first itself.
         ds.first();
     },
     {"BeforeInsert",
      "BeforeScroll",
      "State:Insert",
      "OnNewRecord",
      "DataChange",
      "AfterInsert",
      "AfterScroll",
      "BeforeCancel",
      "BeforeScroll",
      "State:Browse",
      "DataChange",
      "AfterCancel",
      "AfterScroll",
      "BeforeScroll",
      "DataChange",
      "AfterScroll"}},
    {"CancelAnInsertScrollsBack",
     2,
     [](ClientDataSet &ds) {
         ds.insert();
         ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("z"));
         // Cancelling an insert makes the earlier row current again, so the cancel carries its own
         // BeforeScroll and AfterScroll, which EditThenCancel does not.
         ds.cancel();
     },
     {"BeforeInsert",
      "BeforeScroll",
      "State:Insert",
      "OnNewRecord",
      "DataChange",
      "AfterInsert",
      "AfterScroll",
      "Validate:name=z",
      "Change:name",
      "DataChange:name",
      "BeforeCancel",
      "BeforeScroll",
      "State:Browse",
      "DataChange",
      "AfterCancel",
      "AfterScroll"}},
    {"Delete",
     2,
     [](ClientDataSet &ds) { ds.deleteRecord(); },
     {"BeforeDelete", "BeforeScroll", "DataChange", "AfterDelete", "AfterScroll"}},
    {"NextAtTheEndStillScrolls",
     1,
     [](ClientDataSet &ds) {
         // On one row last still raises a full scroll with DataChange; next at the end raises
         // BeforeScroll and AfterScroll but no DataChange, because the current row does not
         // change.
         ds.last();
         ds.next();
     },
     {"BeforeScroll", "DataChange", "AfterScroll", "BeforeScroll", "AfterScroll"}},
    {"CloseAndOpen",
     1,
     [](ClientDataSet &ds) {
         // The packet is taken while the set is open; close then leaves it Inactive and setData
         // reopens it from the packet, which ends with AfterScroll after AfterOpen but no
         // BeforeScroll.
         DataPacket packet = ds.data();
         ds.close();
         ds.setData(packet);
     },
     {"BeforeClose",
      "State:Inactive",
      "AfterClose",
      "BeforeOpen",
      "State:Browse",
      "DataChange",
      "AfterOpen",
      "AfterScroll"}},
};

// Each instance is named after its case's name field, so those names must be unique and valid test
// names.
INSTANTIATE_TEST_SUITE_P(DataSet,
                         EventOrder,
                         ::testing::ValuesIn(orderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An exception from BeforePost leaves the set in Edit with the typed value still in the field.
TEST(DataSetEvents, AFailingBeforePostKeepsTheEdit)
{
    Recorder r;
    r.fill(1);
    r.ds.beforePost = [](DataSet &) {
        throw Exception(QStringLiteral("refused"));
    };
    r.ds.edit();
    r.ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("changed"));
    EXPECT_THROW(r.ds.post(), Exception);
    EXPECT_EQ(r.ds.state(), DataSetState::Edit);
    EXPECT_EQ(r.ds.fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("changed"));
    // Zero pending changes shows the refused post recorded nothing, since fill had already merged
    // the loaded rows.
    EXPECT_EQ(r.ds.changeCount(), 0);
}

// An exception from OnNewRecord undoes the append: the set is back in Browse and still has its one
// row.
TEST(DataSetEvents, AFailingOnNewRecordStartsNoRow)
{
    Recorder r;
    r.fill(1);
    r.ds.onNewRecord = [](DataSet &) {
        throw Exception(QStringLiteral("limit"));
    };
    EXPECT_THROW(r.ds.append(), Exception);
    EXPECT_EQ(r.ds.state(), DataSetState::Browse);
    EXPECT_EQ(r.ds.recordCount(), 1);
}

TEST(DataSetEvents, AFailingValidateKeepsTheOldValue)
{
    Recorder r;
    r.fill(1);
    Field *name = r.ds.fieldByName(QStringLiteral("name"));
    QString seen;
    name->onValidate = [&](Field &f) {
        seen = f.asString();
        throw Exception(QStringLiteral("bad"));
    };
    r.ds.edit();
    EXPECT_THROW(name->setAsString(QStringLiteral("rejected")), Exception);
    // The validate handler sees the new value before it is accepted, yet after the throw the field
    // shows the old value and the record is not marked modified.
    EXPECT_EQ(seen, QStringLiteral("rejected"));
    EXPECT_EQ(name->asString(), QStringLiteral("item 1"));
    EXPECT_FALSE(r.ds.modified());
}

// Disabling nests: two disables need two enables, and only the second one lets the source hear
// anything, as a single record-level DataChange with no State entries even though the set went
// through Edit.
TEST(DataSetEvents, DisabledControlsHearOneChangeWhenEnabled)
{
    Recorder r;
    r.fill(3);
    r.ds.disableControls();
    r.ds.disableControls();
    r.ds.next();
    r.ds.edit();
    r.ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("z"));
    r.ds.post();
    r.ds.enableControls();
    // Keeps only entries written by the data source's handlers, which are the ones that disabling
    // controls holds back.
    QStringList sourceEvents
        = r.log.filter(QRegularExpression(QStringLiteral("^(State|DataChange)")));
    EXPECT_TRUE(sourceEvents.isEmpty()) << sourceEvents.join(QLatin1Char(' ')).toStdString();
    r.ds.enableControls();
    sourceEvents = r.log.filter(QRegularExpression(QStringLiteral("^(State|DataChange)")));
    // The log is never cleared in this test, so an exact one-entry list also proves nothing
    // reached the source before the second enable.
    EXPECT_EQ(sourceEvents, QStringList{QStringLiteral("DataChange")});
    EXPECT_FALSE(r.ds.controlsDisabled());
}

// A control bound through a field link writes its text when the record is
// posted, and re-reads the field when another record becomes current.
TEST(DataSetEvents, FieldLinkWritesPendingTextOnPost)
{
    Recorder r;
    r.fill(2);
    QString shown;
    QString typed;
    FieldDataLink link;
    // The display callback re-reads the field's display text whenever the link is told the data
    // changed; a link with no field shows empty text.
    link.onDataChange = [&](FieldDataLink &l) {
        shown = l.field() ? l.field()->displayText() : QString();
    };
    // The update callback is how the control's pending text reaches the field: it writes whatever
    // typed holds at the moment it is called.
    link.onUpdateData = [&](FieldDataLink &l) {
        l.field()->setAsString(typed);
    };
    link.setDataSource(&r.source);
    link.setFieldName(QStringLiteral("name"));
    // Binding the field name alone already fires the display callback with the current row's
    // value.
    EXPECT_EQ(shown, QStringLiteral("item 1"));
    // With the source's auto-edit at its default, the link's edit returns true; after auto-edit is
    // switched off at the end it returns false.
    ASSERT_TRUE(link.edit());
    // The text is set only after edit, so the value posted must come from the update callback
    // running during post, not from anything done earlier.
    typed = QStringLiteral("typed");
    link.modified();
    r.ds.post();
    EXPECT_EQ(r.ds.fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("typed"));
    // After the cursor moves, the display callback re-reads the field, now showing the second row.
    r.ds.next();
    EXPECT_EQ(shown, QStringLiteral("item 2"));
    r.source.setAutoEdit(false);
    EXPECT_FALSE(link.edit());
}

// A data set that writes at once and whose server refuses the first
// `refusals` stores.
class RefusingDataSet : public ClientDataSet
{
public:
    // Number of stores still to refuse; each refusal takes one off, so with 1 the first store
    // throws and a retry goes through.
    int refusals = 0;
    // Optional log of store attempts; null leaves them unlogged.
    QStringList *log = nullptr;

protected:
    // Logs each attempt, throws a unique-violation DbError with the message "duplicate" while
    // refusals remain, and otherwise leaves the store to the base class.
    void storeRow(UpdateKind kind, Row &row, const QVector<QVariant> &values) override
    {
        if (log)
            *log << QStringLiteral("Store");
        if (refusals > 0) {
            --refusals;
            throw DbError(DbError::Category::UniqueViolation, QStringLiteral("duplicate"));
        }
        ClientDataSet::storeRow(kind, row, values);
    }
};

// The error events: where they come in the order, and what each answer does.
TEST(DataSetEvents, PostAndDeleteErrorsGoThroughTheirEvents)
{
    struct Case
    {
        const char *name;
        bool deleting;
        DataAction answer;
        QStringList expected;
        DataSetState after;
        int rowsAfter;
    };
    // Each answer is tried for both post and delete: Fail lets the DbError out as Raised, Abort
    // turns it into EAbort as Aborted, and Retry stores again, which succeeds because refusals was
    // 1.
    const Case cases[] = {
        {"post fails", false, DataAction::Fail,
         {"BeforePost", "Store", "PostError", "Raised"}, DataSetState::Edit, 2},
        {"post aborts", false, DataAction::Abort,
         {"BeforePost", "Store", "PostError", "Aborted"}, DataSetState::Edit, 2},
        {"post retries", false, DataAction::Retry,
         {"BeforePost", "Store", "PostError", "Store", "AfterPost"}, DataSetState::Browse, 2},
        {"delete fails", true, DataAction::Fail,
         {"BeforeDelete", "BeforeScroll", "Store", "DeleteError", "Raised"},
         DataSetState::Browse, 2},
        {"delete aborts", true, DataAction::Abort,
         {"BeforeDelete", "BeforeScroll", "Store", "DeleteError", "Aborted"},
         DataSetState::Browse, 2},
        {"delete retries", true, DataAction::Retry,
         {"BeforeDelete", "BeforeScroll", "Store", "DeleteError", "Store", "AfterDelete",
          "AfterScroll"},
         DataSetState::Browse, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        RefusingDataSet ds;
        ds.createDataSet(itemDefs());
        ds.appendRecord({1, QStringLiteral("one")});
        ds.appendRecord({2, QStringLiteral("two")});
        ds.mergeChangeLog();
        ds.first();
        ds.log = &log;
        // Both are set after the rows are loaded, so the loading itself is neither logged nor
        // refused.
        ds.refusals = 1;
        // Gives the six events a logging handler each; the other events stay unset, so they add
        // nothing to this log.
        for (auto [event, name] : {std::pair{&ds.beforePost, "BeforePost"},
                                   {&ds.afterPost, "AfterPost"},
                                   {&ds.beforeDelete, "BeforeDelete"},
                                   {&ds.afterDelete, "AfterDelete"},
                                   {&ds.beforeScroll, "BeforeScroll"},
                                   {&ds.afterScroll, "AfterScroll"}})
            *event = [&log, name](DataSet &) { log << QLatin1String(name); };
        // Builds an error handler that checks the action arrives as Fail and the message is the
        // one storeRow threw, logs its label, then gives the case's answer.
        const auto answer = [&log, &c](const char *name) {
            return [&log, &c, name](DataSet &, const Exception &e, DataAction &action) {
                EXPECT_EQ(action, DataAction::Fail) << "Fail unless the handler says otherwise";
                EXPECT_EQ(e.message(), QStringLiteral("duplicate"));
                log << QLatin1String(name);
                action = c.answer;
            };
        };
        ds.onPostError = answer("PostError");
        ds.onDeleteError = answer("DeleteError");
        try {
            if (c.deleting) {
                ds.deleteRecord();
            } else {
                ds.edit();
                ds.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("changed"));
                ds.post();
            }
        } catch (const EAbort &) {
            log << QStringLiteral("Aborted");
        } catch (const DbError &) {
            log << QStringLiteral("Raised");
        }
        EXPECT_EQ(log, c.expected) << log.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(ds.state(), c.after);
        EXPECT_EQ(ds.recordCount(), c.rowsAfter);
        // After a refused post the typed text stays in the field for each of the three answers,
        // including a retried one.
        if (!c.deleting) {
            EXPECT_EQ(ds.fieldByName(QStringLiteral("name"))->asString(),
                      QStringLiteral("changed"))
                << "the clerk's text stays";
        }
    }
}

TEST(DataSetEvents, ARequiredFieldLeftEmptyIsAPostErrorButAnAbortIsNot)
{
    Recorder r;
    r.fill(1);
    r.ds.fieldByName(QStringLiteral("name"))->setRequired(true);
    QStringList seen;
    // Answering Abort turns the required-field failure into EAbort; the set stays in Insert so the
    // row can still be completed.
    r.ds.onPostError = [&](DataSet &, const Exception &e, DataAction &action) {
        seen << e.message();
        action = DataAction::Abort;
    };
    r.ds.append();
    r.ds.fieldByName(QStringLiteral("id"))->setAsInteger(2);
    EXPECT_THROW(r.ds.post(), EAbort);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(r.ds.state(), DataSetState::Insert);

    // A Before event's own refusal is no database error: it passes unchanged.
    r.ds.beforePost = [](DataSet &) { throw Exception(QStringLiteral("refused")); };
    // The count stays at 1, showing onPostError was not called for the exception thrown by
    // BeforePost.
    EXPECT_THROW(r.ds.post(), Exception);
    EXPECT_EQ(seen.size(), 1);
}

} // namespace

namespace {

// A grid-like link: a window of rows around the cursor, each row readable
// without moving the cursor.
class WindowLink : public DataLink
{
public:
    // Distances reported each time the data set scrolls, in call order.
    QList<int> scrolls;

protected:
    void dataSetScrolled(int distance) override { scrolls << distance; }
};

TEST(DataLinkWindow, FollowsTheCursorAndShowsOtherRows)
{
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("n"), FieldType::Integer)});
    for (int i = 1; i <= 10; ++i)
        ds.appendRecord({i});
    ds.first();
    DataSource source;
    source.setDataSet(&ds);
    WindowLink link;
    link.setDataSource(&source);
    // A buffer of three rows over ten: the window starts at row 1 with the cursor on its first
    // slot.
    link.setBufferCount(3);
    EXPECT_EQ(link.recordCount(), 3);
    EXPECT_EQ(link.activeRecord(), 0);
    ds.moveBy(4); // cursor on row 5: the window moves so that it ends there
    // The cursor is on row 5 and the window ends there, so it covers rows 3 to 5: first record
    // index 2, cursor in slot 2, and one scroll of distance 2.
    EXPECT_EQ(link.firstRecord(), 2);
    EXPECT_EQ(link.activeRecord(), 2);
    EXPECT_EQ(link.scrolls, QList<int>{2});
    Field *n = ds.fieldByName(QStringLiteral("n"));
    // Choosing a slot only changes which row fields read: slot 0 reads row 3, and -1 returns to
    // the cursor's row 5.
    link.setActiveRecord(0);
    EXPECT_EQ(n->asInteger(), 3);
    link.setActiveRecord(-1);
    EXPECT_EQ(n->asInteger(), 5);
    // Moving back to row 4 stays inside the window, so the window does not move and the scroll is
    // reported with distance 0.
    ds.prior();
    EXPECT_EQ(link.firstRecord(), 2);
    EXPECT_EQ(link.scrolls, (QList<int>{2, 0}));
    // Closing the data set leaves the link inactive.
    ds.close();
    EXPECT_FALSE(link.active());
}

} // namespace
